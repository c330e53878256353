/*
 * Owns the serial port on the I/O thread. As reader, `readPort` moves bytes into the `Shared`
 * backlog under its mutex and wakes the GUI side. The idle timer marks quiet spells, and overrun
 * polling adds Lost items. As writer, sends run strictly one after another: `enqueue`,
 * `startNext`, `writeBlock`, then `written` or `blockDone`, ending in `endSend` or `failSend`,
 * which queue the next one; the stall and progress timers run only while a send is current.
 * `shutdown` drains output for a bounded time before `finish` quits the thread. Retired
 * `IoThread`s are kept by a process-wide list until they end.
 */
#include "serial/link_io.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <vector>

namespace link_io {

void IoSide::begin() {
    m_port->setReadBufferSize(kPortReadBuffer);
    connect(m_port, &QSerialPort::readyRead, this, [this] { readPort(); });
    connect(m_port, &QSerialPort::bytesWritten, this, [this](qint64 n) { written(n); });
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { portError(e); });
    m_idle.setInterval(TSerialLink::kIdleMs);
    connect(&m_idle, &QTimer::timeout, this, [this] { quietSpell(); });
    m_idle.start();
    m_report.setInterval(500);
    connect(&m_report, &QTimer::timeout, this, [this] { reportProgress(); });
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, [this] { checkStall(); });
    using FullBacklog = SerialLineSettings::FullBacklog;
    termios t{};
    // Hardware flow control, or XOFF sent on input, means the device can be held back, so holding
    // the port is worth it.
    const bool flowControl = ::tcgetattr(int(m_port->handle()), &t) == 0 &&
                             ((t.c_cflag & CRTSCTS) || (t.c_iflag & IXOFF));
    serial_struct line{};
    const bool uart =
        ::ioctl(int(m_port->handle()), TIOCGSERIAL, &line) == 0 && line.type != PORT_UNKNOWN;
    // Drop mode is used when chosen explicitly, or under Auto for a real UART (its type is known)
    // without flow control, where unread bytes would be lost anyway.
    m_dropWhenFull = m_shared->fullBacklog == FullBacklog::Drop ||
                     (m_shared->fullBacklog == FullBacklog::Auto && uart && !flowControl);
    serial_icounter_struct counters{};
    // The counters at start are the baseline: only overruns after `begin` count as lost bytes.
    m_haveIcount = ::ioctl(int(m_port->handle()), TIOCGICOUNT, &counters) == 0;
    if (m_haveIcount) {
        m_overruns = qint64(counters.overrun) + counters.buf_overrun;
        m_overrunPoll.setParent(this);
        m_overrunPoll.setInterval(TSerialLink::kIdleMs);
        connect(&m_overrunPoll, &QTimer::timeout, this, [this] { pollOverruns(); });
        m_overrunPoll.start();
    }
    // Picks up bytes that arrived before `readyRead` was connected.
    readPort();
}

void IoSide::pollOverruns() {
    serial_icounter_struct counters{};
    if (!m_port->isOpen() || ::ioctl(int(m_port->handle()), TIOCGICOUNT, &counters) != 0)
        return;
    const qint64 now = qint64(counters.overrun) + counters.buf_overrun;
    // Each overrun lost at least one byte; the driver does not say more.
    if (now > m_overruns) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->lostLocked(now - m_overruns);
    }
    m_overruns = now;
}

void IoSide::readPort() {
    bool got = false;
    while (m_port->isOpen()) {
        const qint64 available = m_port->bytesAvailable();
        if (available <= 0)
            break;
        std::lock_guard lock(m_shared->mutex);
        // The link has stopped: bytes are left in the port and nothing more is queued.
        if (!m_shared->gui)
            return;
        const qint64 room = m_shared->capacity - m_shared->backlogBytes;
        if (room <= 0) {
            if (!m_dropWhenFull) {
                // The device is held up while the window catches up.
                m_shared->readPaused = true;
                break;
            }
            // In drop mode everything available is read and counted as Lost, so the port keeps
            // draining. This counts as traffic, so the idle timer restarts.
            m_shared->lostLocked(m_port->read(available).size());
            got = true;
            continue;
        }
        // At most the free room is taken. For example, with capacity 1000, 900 queued and 300
        // available, 100 are read and the next pass finds no room.
        QByteArray bytes = m_port->read(std::min(available, room));
        if (bytes.isEmpty())
            break;
        got = true;
        m_shared->backlogBytes += bytes.size();
        m_shared->backlog.push_back({BacklogItem::Data, std::move(bytes)});
        m_shared->wakeGui();
    }
    if (got)
        m_idle.start(); // quiet is counted from the last byte
}

void IoSide::enqueue(SendJob job) {
    m_jobs.push_back(std::move(job));
    // A running send keeps the new job queued until `scheduleNext` reaches it.
    if (!m_current)
        startNext();
}

void IoSide::cancelSends() {
    m_jobs.clear();
    if (m_current) {
        m_current.reset();
        m_report.stop();
        m_stall.stop();
        if (m_port->isOpen())
            m_port->clear(QSerialPort::Output);
    }
}

void IoSide::shutdown() {
    cancelSends();
    m_idle.stop();
    // With nothing queued in the driver, or the port already closed, there is nothing to wait for.
    if (!m_port->isOpen() || outputQueued() <= 0) {
        finish();
        return;
    }
    const QDeadlineTimer deadline(kCloseDrainMs);
    m_closing.setInterval(20);
    // Checks every 20 ms until the queue is empty, the port is closed or `kCloseDrainMs` have
    // passed.
    connect(&m_closing, &QTimer::timeout, this, [this, deadline] {
        if (!m_port->isOpen() || outputQueued() <= 0 || deadline.hasExpired())
            finish();
    });
    m_closing.start();
}

void IoSide::finish() {
    m_closing.stop();
    if (m_port->isOpen()) {
        m_port->clear(QSerialPort::Output); // a tty close would wait for it
        m_port->close();
    }
    // Ends the event loop; `IoThread::run` then clears `io` and deletes this object.
    thread()->quit();
}

bool IoSide::hungUp() const {
    pollfd p{int(m_port->handle()), POLLIN | POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

int IoSide::outputQueued() const {
    int queued = 0;
    // A failed query counts as an empty queue, so closing and stall checks do not wait on it.
    if (::ioctl(int(m_port->handle()), TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void IoSide::quietSpell() {
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->readPaused)
            return; // bytes are waiting: the line is not quiet
    }
    // `push` locks the mutex itself, so the scope above must release it first; `std::mutex` is not
    // recursive.
    m_shared->push(BacklogItem::Idle);
}

void IoSide::portError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::NoError || m_gone)
        return;
    // `m_gone` makes the device-gone handling run once, however many errors follow.
    if (error == QSerialPort::ResourceError || hungUp()) {
        m_gone = true;
        later([this] { deviceGone(); });
        return;
    }
    if (error == QSerialPort::WriteError) {
        if (m_current)
            later([this, id = m_current->id] {
                if (m_current && m_current->id == id)
                    failSend();
            });
    } else {
        m_shared->push(BacklogItem::Error);
    }
    later([this] { m_port->clearError(); });
}

void IoSide::deviceGone() {
    // Reads what is left first, so data received before the loss stays ahead of the Error item.
    readPort();
    m_shared->push(BacklogItem::Error);
    m_jobs.clear();
    if (m_current)
        failSend();
    m_idle.stop();
    m_port->close();
}

void IoSide::startNext() {
    while (!m_current && !m_jobs.empty()) {
        // Loops because a job failed at once leaves `m_current` empty, and the next one is tried
        // right away.
        m_current = std::make_unique<SendJob>(std::move(m_jobs.front()));
        m_jobs.pop_front();
        m_unreported = 0;
        if (m_gone || !m_port->isOpen()) {
            failSend();
            continue;
        }
        m_report.start();
        if (m_current->file)
            nextFileBlock();
        else
            writeBlock(m_current->bytes);
    }
}

void IoSide::writeBlock(const QByteArray& block) {
    m_blockLength = block.size();
    m_blockWritten = 0;
    // An empty block completes at once; an empty text send reports 0 bytes sent.
    if (block.isEmpty()) {
        blockDone();
        return;
    }
    // A partial write is treated like a refused one.
    if (m_port->write(block) != block.size()) {
        failSend();
        return;
    }
    // The driver queue size at this point is what `checkStall` compares against.
    m_lastQueued = outputQueued();
    if (m_writeTimeoutMs > 0)
        m_stall.start(m_writeTimeoutMs);
}

void IoSide::written(qint64 n) {
    if (!m_current)
        return;
    // Any progress restarts the stall timer; the block completes once the written counts add up to
    // its length.
    m_blockWritten += n;
    if (m_writeTimeoutMs > 0)
        m_stall.start(m_writeTimeoutMs);
    if (m_blockWritten >= m_blockLength)
        blockDone();
}

void IoSide::blockDone() {
    m_stall.stop();
    if (m_current->file) {
        // File sends add each block to `m_unreported`, which `reportProgress` posts and resets
        // every 500 ms; `endSend` posts the rest. Text sends report their whole length only at the
        // end.
        m_unreported += quint32(m_blockLength);
        nextFileBlock();
    } else {
        endSend(WM_COM_SENT, quint32(m_blockLength));
    }
}

void IoSide::nextFileBlock() {
    QFile& file = *m_current->file;
    if (file.atEnd()) {
        endSend(WM_COM_SENT, m_unreported);
        return;
    }
    const QByteArray block = file.read(TSerialLink::kFileBlockSize);
    if (block.isEmpty()) {
        // A read error: the end was not reached.
        failSend();
        return;
    }
    writeBlock(block);
}

void IoSide::checkStall() {
    if (!m_current)
        return;
    const int queued = outputQueued();
    // A shrinking driver queue means bytes are reaching the line, so the send gets another full
    // time-out.
    if (queued < m_lastQueued) {
        m_lastQueued = queued;
        m_stall.start(m_writeTimeoutMs);
        return;
    }
    failSend();
}

void IoSide::reportProgress() {
    if (!m_current)
        return;
    m_shared->postWriter(WM_COM_SENDING, m_unreported, m_current->id);
    m_unreported = 0;
}

void IoSide::failSend() {
    // Called only with a current send, whose id goes into the note.
    m_shared->postWriter(WM_COM_ERROR, 0, m_current->id);
    if (m_port->isOpen())
        m_port->clear(QSerialPort::Output);
    m_current.reset();
    m_report.stop();
    m_stall.stop();
    scheduleNext();
}

void IoSide::endSend(QEvent::Type type, quint32 value) {
    m_shared->postWriter(type, value, m_current->id);
    m_current.reset();
    m_report.stop();
    m_stall.stop();
    scheduleNext();
}

void IoSide::scheduleNext() {
    // Queued so the next send starts after the current handler returns, not inside it.
    if (!m_jobs.empty())
        QMetaObject::invokeMethod(
            this, [this] { startNext(); }, Qt::QueuedConnection);
}

namespace {

// I/O threads of stopped links, kept until they have ended so that nobody
// waits for them on the GUI thread.
class StoppedThreads {
public:
    static StoppedThreads& instance() {
        static StoppedThreads threads;
        return threads;
    }
    ~StoppedThreads() {
        // Runs when static objects are destroyed at process exit.
        if (!waitAll(2000)) {
            // Still running at exit: leave them rather than abort the process.
            std::lock_guard lock(m_mutex);
            for (auto& t : m_threads)
                (void)t.release();
        }
    }

    void add(std::unique_ptr<IoThread> thread) {
        std::lock_guard lock(m_mutex);
        // Finished threads are dropped on each add, so the list holds only running ones.
        reapLocked();
        m_threads.push_back(std::move(thread));
    }

    bool waitAll(int ms) {
        const QDeadlineTimer deadline(ms);
        std::lock_guard lock(m_mutex);
        // One deadline covers all threads, so the total wait stays within `ms`. The mutex is held
        // meanwhile, so `add` waits too.
        for (auto& t : m_threads)
            t->wait(deadline);
        reapLocked();
        return m_threads.empty();
    }

private:
    void reapLocked() {
        std::erase_if(m_threads,
                      [](const std::unique_ptr<IoThread>& t) { return t->isFinished(); });
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<IoThread>> m_threads;
};

} // namespace

void retire(std::unique_ptr<IoThread> thread) {
    StoppedThreads::instance().add(std::move(thread));
}

bool waitForRetired(int ms) {
    return StoppedThreads::instance().waitAll(ms);
}

} // namespace link_io
