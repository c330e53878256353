#pragma once

#include "app/work_hooks.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class QWidget;

// Runs one piece of file work at a time on a worker thread, so the window
// keeps answering. A progress dialog with a cancel button appears when the
// work takes longer than a moment. The result is handed back on the GUI thread.
class FileWorkRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int kDialogDelayMs = 300;

    explicit FileWorkRunner(QWidget* dialogParent);
    // Cancels running work and waits for it; its result is dropped.
    ~FileWorkRunner() override;

    bool busy() const { return m_thread != nullptr; }
    // The progress dialog while it is shown, else null.
    QProgressDialog* progressDialog() const { return m_dialog; }
    void cancel();

    // `work` runs on the worker thread and must not touch widgets; `done`
    // gets its result on the GUI thread. Refused (false) while busy.
    template <class Result>
    bool start(const QString& label, std::function<Result(const WorkHooks&)> work,
               std::function<void(Result)> done) {
        auto result = std::make_shared<std::optional<Result>>();
        return startErased(
            label,
            [work = std::move(work), result](const WorkHooks& hooks) { *result = work(hooks); },
            [done = std::move(done), result] {
                if (*result)
                    done(std::move(**result));
            });
    }

signals:
    // After the result was handed over (or the work failed).
    void finished();
    // The work ended with an exception instead of a result.
    void failed();

private:
    bool startErased(const QString& label, std::function<void(const WorkHooks&)> work,
                     std::function<void()> done);
    void showDialog();
    void updateDialog();
    void workEnded();

    QWidget* m_dialogParent;
    QThread* m_thread = nullptr;
    QPointer<QProgressDialog> m_dialog;
    QTimer m_showTimer;
    QTimer m_progressTimer;
    QString m_label;
    std::function<void()> m_done;
    // Shared with the worker thread; the destructor waits for it before they go.
    std::atomic<bool> m_cancel{false};
    std::atomic<uint64_t> m_progressDone{0};
    std::atomic<uint64_t> m_progressTotal{0};
    std::atomic<bool> m_threw{false};
};
