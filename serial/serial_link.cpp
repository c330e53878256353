#include "serial/serial_link.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPointer>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const QString kOpenPortError = QStringLiteral("打开串口时出错!");
const QString kSetPortError = QStringLiteral("设置串口时出错!");
const QString kOpenFileError = QStringLiteral("打开文件时出错!");

// What QSerialPort reads ahead of us; when the backlog is full and we stop
// taking from it, this fills and reading the device stops.
constexpr qint64 kPortReadBuffer = 64 * 1024;
// Reading resumes once the GUI thread has made this much room.
constexpr qint64 kResumeRoom = 256 * 1024;
// How long closing lets queued output drain before dropping it.
constexpr int kCloseDrainMs = 400;

const QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 900);
const QEvent::Type kWriterEvent = QEvent::Type(QEvent::User + 901);

struct BacklogItem {
    enum Kind { Data, Idle, Error };
    Kind kind;
    QByteArray bytes;
};

// Written by the writer role on the I/O thread, forwarded by the GUI side.
class WriterNote : public QEvent {
public:
    WriterNote(QEvent::Type linkType, quint32 value, quint64 sendId)
        : QEvent(kWriterEvent), linkType(linkType), value(value), sendId(sendId) {}
    QEvent::Type linkType;
    quint32 value;
    quint64 sendId;
};

// State of one open link shared by its GUI side and its I/O thread. Every
// field is guarded by `mutex`; neither side holds it while calling out.
struct Shared {
    std::mutex mutex;
    std::deque<BacklogItem> backlog;
    qsizetype frontOffset = 0; // bytes of the front Data item already taken
    qint64 backlogBytes = 0;
    bool wakePending = false; // a wake is queued for the GUI side, or it is delivering
    bool readPaused = false;  // the I/O thread left bytes in the port: backlog full
    QObject* gui = nullptr;   // null once the link stopped
    QObject* io = nullptr;    // null once the I/O side is gone

    // Caller holds the mutex.
    void wakeGui() {
        if (gui && !wakePending) {
            wakePending = true;
            QCoreApplication::postEvent(gui, new QEvent(kWakeEvent));
        }
    }
    void push(BacklogItem::Kind kind, QByteArray bytes = {}) {
        std::lock_guard lock(mutex);
        if (!gui)
            return;
        backlogBytes += bytes.size();
        backlog.push_back({kind, std::move(bytes)});
        wakeGui();
    }
    void postWriter(QEvent::Type type, quint32 value, quint64 sendId) {
        std::lock_guard lock(mutex);
        if (gui)
            QCoreApplication::postEvent(gui, new WriterNote(type, value, sendId));
    }
};

struct SendJob {
    quint64 id = 0;
    QByteArray bytes;            // text and hex sends
    std::shared_ptr<QFile> file; // file sends
};

// The port's owner, on the I/O thread. Plays the reader role (drain the port
// into the backlog, mark quiet spells) and the writer role (one send at a
// time, in order).
class IoSide : public QObject {
public:
    IoSide(std::shared_ptr<Shared> shared, QSerialPort* port, int writeTimeoutMs)
        : m_shared(std::move(shared)), m_port(port), m_writeTimeoutMs(writeTimeoutMs) {
        m_port->setParent(this);
        m_idle.setParent(this);
        m_report.setParent(this);
        m_stall.setParent(this);
        m_closing.setParent(this);
    }

    // First thing on the I/O thread.
    void begin() {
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
        readPort();
    }

    void readPort() {
        bool got = false;
        while (m_port->isOpen()) {
            const qint64 available = m_port->bytesAvailable();
            if (available <= 0)
                break;
            std::lock_guard lock(m_shared->mutex);
            if (!m_shared->gui)
                return;
            const qint64 room = TSerialLink::kBacklogCapacity - m_shared->backlogBytes;
            if (room <= 0) {
                m_shared->readPaused = true;
                break;
            }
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

    void enqueue(SendJob job) {
        m_jobs.push_back(std::move(job));
        if (!m_current)
            startNext();
    }

    // Drops the running send and the queued ones, posting nothing for them.
    void cancelSends() {
        m_jobs.clear();
        if (m_current) {
            m_current.reset();
            m_report.stop();
            m_stall.stop();
            if (m_port->isOpen())
                m_port->clear(QSerialPort::Output);
        }
    }

    // Lets queued output drain for a moment, then closes the port and ends
    // the thread. A stalled line (flow control held, slow rate) cannot keep
    // the close waiting: what is left is dropped.
    void shutdown() {
        cancelSends();
        m_idle.stop();
        if (!m_port->isOpen() || outputQueued() <= 0) {
            finish();
            return;
        }
        const QDeadlineTimer deadline(kCloseDrainMs);
        m_closing.setInterval(20);
        connect(&m_closing, &QTimer::timeout, this, [this, deadline] {
            if (!m_port->isOpen() || outputQueued() <= 0 || deadline.hasExpired())
                finish();
        });
        m_closing.start();
    }

private:
    void finish() {
        m_closing.stop();
        if (m_port->isOpen()) {
            m_port->clear(QSerialPort::Output); // a tty close would wait for it
            m_port->close();
        }
        thread()->quit();
    }

    // A device that went away shows up as read or write errors on a line that
    // has hung up.
    bool hungUp() const {
        pollfd p{int(m_port->handle()), POLLIN | POLLOUT, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    int outputQueued() const {
        int queued = 0;
        if (::ioctl(int(m_port->handle()), TIOCOUTQ, &queued) != 0)
            return 0;
        return queued;
    }

    void quietSpell() {
        {
            std::lock_guard lock(m_shared->mutex);
            if (m_shared->readPaused)
                return; // bytes are waiting: the line is not quiet
        }
        m_shared->push(BacklogItem::Idle);
    }

    // Runs inside QSerialPort's own read or write handling, which goes on
    // using its buffers afterwards: the port is touched only later.
    void portError(QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError || m_gone)
            return;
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

    // The device went away: what came before it is kept, each role reports
    // once, and the port is closed so that it can be opened again once the
    // device is back.
    void deviceGone() {
        readPort();
        m_shared->push(BacklogItem::Error);
        m_jobs.clear();
        if (m_current)
            failSend();
        m_idle.stop();
        m_port->close();
    }

    template <typename F> void later(F f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }

    void startNext() {
        while (!m_current && !m_jobs.empty()) {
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

    void writeBlock(const QByteArray& block) {
        m_blockLength = block.size();
        m_blockWritten = 0;
        if (block.isEmpty()) {
            blockDone();
            return;
        }
        if (m_port->write(block) != block.size()) {
            failSend();
            return;
        }
        m_lastQueued = outputQueued();
        if (m_writeTimeoutMs > 0)
            m_stall.start(m_writeTimeoutMs);
    }

    void written(qint64 n) {
        if (!m_current)
            return;
        m_blockWritten += n;
        if (m_writeTimeoutMs > 0)
            m_stall.start(m_writeTimeoutMs);
        if (m_blockWritten >= m_blockLength)
            blockDone();
    }

    void blockDone() {
        m_stall.stop();
        if (m_current->file) {
            m_unreported += quint32(m_blockLength);
            nextFileBlock();
        } else {
            endSend(WM_COM_SENT, quint32(m_blockLength));
        }
    }

    void nextFileBlock() {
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

    // No byte moved on for the whole write time-out: neither into the driver
    // nor out of its queue onto the line.
    void checkStall() {
        if (!m_current)
            return;
        const int queued = outputQueued();
        if (queued < m_lastQueued) {
            m_lastQueued = queued;
            m_stall.start(m_writeTimeoutMs);
            return;
        }
        failSend();
    }

    void reportProgress() {
        if (!m_current)
            return;
        m_shared->postWriter(WM_COM_SENDING, m_unreported, m_current->id);
        m_unreported = 0;
    }

    void failSend() {
        m_shared->postWriter(WM_COM_ERROR, 0, m_current->id);
        if (m_port->isOpen())
            m_port->clear(QSerialPort::Output);
        m_current.reset();
        m_report.stop();
        m_stall.stop();
        scheduleNext();
    }

    void endSend(QEvent::Type type, quint32 value) {
        m_shared->postWriter(type, value, m_current->id);
        m_current.reset();
        m_report.stop();
        m_stall.stop();
        scheduleNext();
    }

    void scheduleNext() {
        if (!m_jobs.empty())
            QMetaObject::invokeMethod(
                this, [this] { startNext(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<Shared> m_shared;
    QSerialPort* m_port;
    int m_writeTimeoutMs;
    QTimer m_idle, m_report, m_stall, m_closing;
    std::deque<SendJob> m_jobs;
    std::unique_ptr<SendJob> m_current;
    qint64 m_blockLength = 0;
    qint64 m_blockWritten = 0;
    quint32 m_unreported = 0;
    int m_lastQueued = 0;
    bool m_gone = false;
};

// Runs `f(io)` on the I/O thread, unless the I/O side is gone.
template <typename F> void toIo(Shared& shared, F f) {
    std::lock_guard lock(shared.mutex);
    if (auto* io = static_cast<IoSide*>(shared.io))
        QMetaObject::invokeMethod(
            io, [io, f = std::move(f)]() mutable { f(io); }, Qt::QueuedConnection);
}

class IoThread : public QThread {
public:
    IoThread(std::shared_ptr<Shared> shared, IoSide* io) : m_shared(std::move(shared)), m_io(io) {}

protected:
    void run() override {
        exec();
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->io = nullptr;
        }
        delete m_io;
        m_io = nullptr;
    }

private:
    std::shared_ptr<Shared> m_shared;
    IoSide* m_io;
};

// I/O threads of stopped links, kept until they have ended so that nobody
// waits for them on the GUI thread.
class StoppedThreads {
public:
    static StoppedThreads& instance() {
        static StoppedThreads threads;
        return threads;
    }
    ~StoppedThreads() {
        if (!waitAll(2000)) {
            // Still running at exit: leave them rather than abort the process.
            std::lock_guard lock(m_mutex);
            for (auto& t : m_threads)
                (void)t.release();
        }
    }

    void add(std::unique_ptr<IoThread> thread) {
        std::lock_guard lock(m_mutex);
        reapLocked();
        m_threads.push_back(std::move(thread));
    }

    bool waitAll(int ms) {
        const QDeadlineTimer deadline(ms);
        std::lock_guard lock(m_mutex);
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

// The flow control a port has before QSerialPort rewrites it on open.
struct FlowBits {
    tcflag_t cflag = 0;
    tcflag_t iflag = 0;
    cc_t start = 0;
    cc_t stop = 0;
};

constexpr tcflag_t kFlowCflag = CRTSCTS;
constexpr tcflag_t kFlowIflag = IXON | IXOFF | IXANY;

FlowBits flowBits(const termios& t) {
    return {t.c_cflag & kFlowCflag, t.c_iflag & kFlowIflag, t.c_cc[VSTART], t.c_cc[VSTOP]};
}

bool restoreFlow(int fd, const FlowBits& flow) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    const FlowBits now = flowBits(t);
    if (now.cflag == flow.cflag && now.iflag == flow.iflag && now.start == flow.start &&
        now.stop == flow.stop)
        return true;
    t.c_cflag = (t.c_cflag & ~kFlowCflag) | flow.cflag;
    t.c_iflag = (t.c_iflag & ~kFlowIflag) | flow.iflag;
    t.c_cc[VSTART] = flow.start;
    t.c_cc[VSTOP] = flow.stop;
    return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

namespace {

// What the GUI side needs of the link: where chunks and events go, and the
// counters they update.
struct Delivery {
    QPointer<QObject> receiver;
    TSerialLink::ChunkHandler onChunkReceived;
    qint64 rxTotal = 0;
    qint64 txTotal = 0;
    quint64 cancelledUpTo = 0; // sends up to this id were stopped: drop their reports

    void post(QEvent::Type type, quint32 value) {
        if (receiver)
            QCoreApplication::postEvent(receiver, new SerialLinkEvent(type, value));
    }
};

// The link's side on the GUI thread: takes chunks from the backlog and
// forwards the writer's reports, dropping everything once stopped.
class GuiSide : public QObject {
public:
    GuiSide(Delivery* link, std::shared_ptr<Shared> shared)
        : m_link(link), m_shared(std::move(shared)) {}

    bool event(QEvent* e) override;

    bool m_stopped = false;
    bool m_delivering = false;

private:
    void deliverNext();
    void forward(const WriterNote& note);

    Delivery* m_link;
    std::shared_ptr<Shared> m_shared;
};

} // namespace

struct TSerialLink::Impl {
    Delivery delivery;
    QString name;
    qint32 baudRate = 0;
    bool open = false;
    std::shared_ptr<Shared> shared;
    GuiSide* gui = nullptr;
    std::unique_ptr<IoThread> thread;
    quint64 lastSendId = 0;

    quint64 enqueue(SendJob job) {
        job.id = ++lastSendId;
        auto queued = std::make_shared<SendJob>(std::move(job));
        toIo(*shared, [queued](IoSide* io) { io->enqueue(std::move(*queued)); });
        return lastSendId;
    }
};

namespace {

bool GuiSide::event(QEvent* e) {
    if (e->type() == kWakeEvent) {
        if (!m_stopped)
            deliverNext();
        return true;
    }
    if (e->type() == kWriterEvent) {
        if (!m_stopped)
            forward(static_cast<const WriterNote&>(*e));
        return true;
    }
    return QObject::event(e);
}

void GuiSide::deliverNext() {
    BacklogItem::Kind kind;
    QByteArray chunk;
    bool resume = false;
    {
        std::lock_guard lock(m_shared->mutex);
        auto& backlog = m_shared->backlog;
        if (backlog.empty()) {
            m_shared->wakePending = false;
            return;
        }
        kind = backlog.front().kind;
        if (kind != BacklogItem::Data) {
            backlog.pop_front();
        } else {
            // Up to one chunk from the bytes in a row, never across a marker.
            chunk.reserve(TSerialLink::kChunkSize);
            while (!backlog.empty() && backlog.front().kind == BacklogItem::Data &&
                   chunk.size() < TSerialLink::kChunkSize) {
                const QByteArray& front = backlog.front().bytes;
                const qsizetype take = std::min(front.size() - m_shared->frontOffset,
                                                TSerialLink::kChunkSize - chunk.size());
                chunk.append(front.constData() + m_shared->frontOffset, take);
                m_shared->frontOffset += take;
                if (m_shared->frontOffset == front.size()) {
                    backlog.pop_front();
                    m_shared->frontOffset = 0;
                }
            }
            m_shared->backlogBytes -= chunk.size();
            if (m_shared->readPaused &&
                TSerialLink::kBacklogCapacity - m_shared->backlogBytes >= kResumeRoom) {
                m_shared->readPaused = false;
                resume = true;
            }
        }
    }

    if (resume)
        toIo(*m_shared, [](IoSide* io) { io->readPort(); });

    if (kind == BacklogItem::Data) {
        m_delivering = true;
        m_link->onChunkReceived(chunk);
        m_delivering = false;
        if (m_stopped)
            return; // stopped by the handler
        m_link->rxTotal += chunk.size();
        m_link->post(WM_COM_RECEIVED, quint32(chunk.size()));
    } else {
        m_link->post(kind == BacklogItem::Idle ? WM_COM_IDLE : WM_COM_ERROR, 0);
    }

    // One item per pass, so the window stays responsive under a flood.
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->backlog.empty())
        m_shared->wakePending = false;
    else
        QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
}

void GuiSide::forward(const WriterNote& note) {
    if (note.sendId <= m_link->cancelledUpTo)
        return;
    if (note.linkType == WM_COM_SENT || note.linkType == WM_COM_SENDING)
        m_link->txTotal += note.value;
    m_link->post(note.linkType, note.value);
}

} // namespace

TSerialLink::TSerialLink(QObject* receiver, ChunkHandler onChunkReceived) : d(new Impl) {
    d->delivery.receiver = receiver;
    d->delivery.onChunkReceived = std::move(onChunkReceived);
}

TSerialLink::~TSerialLink() {
    stop();
}

namespace {

// Drivers that cannot do a setting may keep another one and still report
// success (a pseudo-terminal stays at 8 data bits without parity, some USB
// adapters fall back to 8 bits): read the line back. Empty when it holds what
// was asked.
QString settingNotKept(int fd, const SerialLineSettings& settings) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if ((t.c_cflag & CSIZE) != sizes[settings.dataBits - 5])
        return QStringLiteral("the port does not keep %1 data bits").arg(settings.dataBits);
    const bool parity = settings.parityIndex != 0;
    const bool odd = settings.parityIndex == 1 || settings.parityIndex == 3;
    const bool markSpace = settings.parityIndex >= 3;
    if (bool(t.c_cflag & PARENB) != parity ||
        (parity && (bool(t.c_cflag & PARODD) != odd || bool(t.c_cflag & CMSPAR) != markSpace)))
        return QStringLiteral("the port does not keep the parity");
    if (bool(t.c_cflag & CSTOPB) != (settings.stopBitsIndex == 2))
        return QStringLiteral("the port does not keep the stop bits");
    return {};
}

SerialOpenResult failure(SerialOpenResult::Failure kind, const QString& reason) {
    SerialOpenResult result;
    result.failure = kind;
    result.message = kind == SerialOpenResult::Failure::Open ? kOpenPortError : kSetPortError;
    result.reason = reason;
    return result;
}

// Opens and configures the port on the calling thread.
SerialOpenResult openPort(const SerialLineSettings& settings, std::unique_ptr<QSerialPort>& out) {
    using Failure = SerialOpenResult::Failure;
    // A look at the device before QSerialPort opens it: its flow control (the
    // open rewrites it) and whether another program holds it exclusively
    // (the kernel lets root in regardless, so ask).
    const QByteArray path = QFile::encodeName(settings.name);
    const int probe = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0)
        return failure(Failure::Open, QString::fromLocal8Bit(std::strerror(errno)));
    termios before{};
    const bool haveFlow = ::tcgetattr(probe, &before) == 0;
    int exclusive = 0;
    if (::ioctl(probe, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        ::close(probe);
        return failure(Failure::Open, QString::fromLocal8Bit(std::strerror(EBUSY)));
    }

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(settings.name);
    if (!port->open(QIODevice::ReadWrite)) {
        ::close(probe);
        return failure(Failure::Open, port->errorString());
    }
    // Closed only now, so that it is never the device's last close.
    ::close(probe);

    static constexpr QSerialPort::Parity parities[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    // Linux has no one and a half stop bits (and QSerialPort would quietly
    // set one), so index 1 is refused like any setting the port rejects.
    const bool valid = settings.baudRate > 0 && settings.dataBits >= 5 && settings.dataBits <= 8 &&
                       settings.parityIndex >= 0 && settings.parityIndex <= 4 &&
                       (settings.stopBitsIndex == 0 || settings.stopBitsIndex == 2);
    const bool applied = valid && port->setBaudRate(settings.baudRate) &&
                         port->setDataBits(QSerialPort::DataBits(settings.dataBits)) &&
                         port->setParity(parities[settings.parityIndex]) &&
                         port->setStopBits(settings.stopBitsIndex == 2 ? QSerialPort::TwoStop
                                                                       : QSerialPort::OneStop) &&
                         (!haveFlow || restoreFlow(int(port->handle()), flowBits(before)));
    const QString unkept = applied ? settingNotKept(int(port->handle()), settings) : QString();
    if (!applied || !unkept.isEmpty()) {
        const QString reason = !valid    ? QStringLiteral("setting not supported by the port")
                               : applied ? unkept
                                         : port->errorString();
        port->close();
        return failure(Failure::Settings, reason);
    }
    out = std::move(port);
    return {};
}

} // namespace

SerialOpenResult TSerialLink::open(const SerialLineSettings& settings) {
    stop();
    d->delivery.rxTotal = 0;
    d->delivery.txTotal = 0;
    d->name = settings.name;
    d->baudRate = settings.baudRate;

    // A link stopped a moment ago may still hold the port (closing and
    // opening again at once): it lets go within a second.
    const bool stoppedLinksRunning = !TSerialLink::waitForStoppedThreads(0);
    std::unique_ptr<QSerialPort> port;
    SerialOpenResult result = openPort(settings, port);
    if (result.failure == SerialOpenResult::Failure::Open && stoppedLinksRunning) {
        TSerialLink::waitForStoppedThreads(1000);
        result = openPort(settings, port);
    }
    if (!result.ok())
        return result;

    d->shared = std::make_shared<Shared>();
    d->gui = new GuiSide(&d->delivery, d->shared);
    auto* io = new IoSide(d->shared, port.release(), settings.writeTimeoutMs);
    d->thread = std::make_unique<IoThread>(d->shared, io);
    io->moveToThread(d->thread.get());
    d->shared->gui = d->gui;
    d->shared->io = io;
    d->thread->start();
    QMetaObject::invokeMethod(
        io, [io] { io->begin(); }, Qt::QueuedConnection);
    d->open = true;
    return result;
}

bool TSerialLink::isOpen() const {
    return d->open;
}

void TSerialLink::sendText(const QByteArray& bytes) {
    if (!d->open)
        return;
    d->enqueue({0, bytes, nullptr});
}

void TSerialLink::sendHex(const QByteArray& hexText) {
    if (!d->open)
        return;
    QByteArray bytes = hexText;
    (void)hexTextToBytes(bytes);
    d->enqueue({0, bytes, nullptr});
}

SerialSendResult TSerialLink::sendFile(const QString& path) {
    SerialSendResult result;
    if (!d->open)
        return result;
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        result.message = kOpenFileError;
        result.reason = file->errorString();
        ++d->lastSendId;
        d->delivery.post(WM_COM_SENT, 0);
        return result;
    }
    file->moveToThread(d->thread.get());
    d->enqueue({0, {}, file});
    return result;
}

void TSerialLink::stopSend() {
    if (!d->open)
        return;
    d->delivery.cancelledUpTo = d->lastSendId;
    toIo(*d->shared, [](IoSide* io) { io->cancelSends(); });
}

void TSerialLink::stop() {
    if (!d->open)
        return;
    d->open = false;
    d->delivery.cancelledUpTo = d->lastSendId;
    {
        std::lock_guard lock(d->shared->mutex);
        d->shared->gui = nullptr;
        d->shared->backlog.clear();
        d->shared->backlogBytes = 0;
    }
    toIo(*d->shared, [](IoSide* io) { io->shutdown(); });
    // Nothing of this link reaches the window any more, not even what was
    // already on its way.
    if (d->delivery.receiver)
        for (const QEvent::Type type :
             {WM_COM_RECEIVED, WM_COM_SENT, WM_COM_ERROR, WM_COM_SENDING, WM_COM_IDLE})
            QCoreApplication::removePostedEvents(d->delivery.receiver, type);
    d->gui->m_stopped = true;
    if (d->gui->m_delivering)
        d->gui->deleteLater(); // stop() from inside the chunk handler
    else
        delete d->gui;
    d->gui = nullptr;
    d->shared.reset();
    StoppedThreads::instance().add(std::move(d->thread));
}

QString TSerialLink::name() const {
    return d->name;
}
qint32 TSerialLink::baudRate() const {
    return d->baudRate;
}
qint64 TSerialLink::rxTotal() const {
    return d->delivery.rxTotal;
}
qint64 TSerialLink::txTotal() const {
    return d->delivery.txTotal;
}
void TSerialLink::resetRxTotal() {
    d->delivery.rxTotal = 0;
}
void TSerialLink::resetTxTotal() {
    d->delivery.txTotal = 0;
}

bool TSerialLink::waitForStoppedThreads(int ms) {
    return StoppedThreads::instance().waitAll(ms);
}
