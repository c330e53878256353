/*
 * Runs one type-erased job on a one-off QThread and reports back on the GUI thread. startErased
 * launches the thread, and a single-shot timer shows a modal progress dialog after kDialogDelayMs.
 * A 50 ms timer then copies the worker's atomic progress counters into that dialog. The thread's
 * finished signal brings control to workEnded, which removes the dialog and the thread before it
 * calls done or emits failed.
 */
#include "app/file_work.h"

#include <QProgressDialog>
#include <QThread>
#include <QWidget>

#include <exception>

FileWorkRunner::FileWorkRunner(QWidget* dialogParent) : m_dialogParent(dialogParent) {
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kDialogDelayMs);
    connect(&m_showTimer, &QTimer::timeout, this, &FileWorkRunner::showDialog);
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this, &FileWorkRunner::updateDialog);
}

// Disconnecting first keeps workEnded from running, so done never receives the dropped result.
FileWorkRunner::~FileWorkRunner() {
    if (m_thread) {
        m_cancel = true;
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
    delete m_dialog;
}

void FileWorkRunner::cancel() {
    m_cancel = true;
}

bool FileWorkRunner::startErased(const QString& label, std::function<void(const WorkHooks&)> work,
                                 std::function<void()> done) {
    if (m_thread)
        return false;
    m_cancel = false;
    m_threw = false;
    m_progressDone = 0;
    m_progressTotal = 0;
    m_label = label;
    m_done = std::move(done);
    // The hooks point at this runner's atomics, which stay alive because both the destructor and
    // workEnded wait for the thread.
    m_thread = QThread::create([this, work = std::move(work)] {
        WorkHooks hooks;
        hooks.cancel = &m_cancel;
        hooks.progress = [this](uint64_t doneBytes, uint64_t total) {
            m_progressDone.store(doneBytes, std::memory_order_relaxed);
            m_progressTotal.store(total, std::memory_order_relaxed);
        };
        // Nothing may leave a thread's function by an exception.
        try {
            work(hooks);
        } catch (const std::exception&) {
            m_threw = true;
        }
    });
    connect(m_thread, &QThread::finished, this, &FileWorkRunner::workEnded);
    m_thread->start();
    m_showTimer.start();
    return true;
}

void FileWorkRunner::showDialog() {
    if (!m_thread || m_dialog)
        return;
    m_dialog = new QProgressDialog(m_label, tr("取消"), 0, 1000, m_dialogParent);
    m_dialog->setWindowTitle(tr("请稍候"));
    m_dialog->setWindowModality(Qt::WindowModal);
    // m_showTimer has already served the delay; without auto close and auto reset, a full bar
    // would hide the dialog before workEnded does.
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    connect(m_dialog, &QProgressDialog::canceled, this, &FileWorkRunner::cancel);
    updateDialog();
    m_dialog->show();
    m_progressTimer.start();
}

void FileWorkRunner::updateDialog() {
    if (!m_dialog)
        return;
    const uint64_t total = m_progressTotal.load(std::memory_order_relaxed);
    const uint64_t doneBytes = m_progressDone.load(std::memory_order_relaxed);
    if (total > 0)
        m_dialog->setValue(static_cast<int>(std::min<uint64_t>(doneBytes, total) * 1000 / total));
}

void FileWorkRunner::workEnded() {
    m_showTimer.stop();
    m_progressTimer.stop();
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Because m_thread is null and m_done is emptied first, done may start new work.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (m_threw)
        emit failed();
    else
        done();
    emit finished();
}
