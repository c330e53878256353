#pragma once

// The I/O thread of a serial link: it owns the QSerialPort, drains it into a
// backlog shared with the link's GUI side and runs the sends one at a time.
// Internal to the link (serial_link.cpp).

#include "serial/serial_link.h"

#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <deque>
#include <memory>
#include <mutex>

namespace link_io {

// What QSerialPort reads ahead of us; when the backlog is full and we stop
// taking from it, this fills and reading the device stops.
inline constexpr qint64 kPortReadBuffer = 64 * 1024;
// Reading resumes once the GUI thread has made this much room.
inline constexpr qint64 kResumeRoom = 256 * 1024;
// How long closing lets queued output drain before dropping it.
inline constexpr int kCloseDrainMs = 400;

inline const QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 900);
inline const QEvent::Type kWriterEvent = QEvent::Type(QEvent::User + 901);
inline const QEvent::Type kOpenedEvent = QEvent::Type(QEvent::User + 902);

// The result of opening the port on the I/O thread, for the GUI side.
class OpenedNote : public QEvent {
public:
    explicit OpenedNote(SerialOpenResult r) : QEvent(kOpenedEvent), result(std::move(r)) {}
    SerialOpenResult result;
};

struct BacklogItem {
    enum Kind { Data, Idle, Error, Lost };
    Kind kind;
    QByteArray bytes;
    qint64 lost = 0; // Lost: bytes
};

// Written by the writer role on the I/O thread, forwarded by the GUI side.
class WriterNote : public QEvent {
public:
    WriterNote(QEvent::Type type, quint32 value, quint64 id)
        : QEvent(kWriterEvent), linkType(type), wParam(value), sendId(id) {}
    QEvent::Type linkType;
    quint32 wParam;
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
    qint64 capacity = TSerialLink::kBacklogCapacity;
    SerialLineSettings::FullBacklog fullBacklog = SerialLineSettings::FullBacklog::Auto;
    QObject* gui = nullptr; // null once the link stopped
    QObject* io = nullptr;  // null once the I/O side is gone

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
    // Caller holds the mutex. Counts `bytes` lost at this point of the stream.
    void lostLocked(qint64 bytes) {
        if (!gui || bytes <= 0)
            return;
        if (!backlog.empty() && backlog.back().kind == BacklogItem::Lost)
            backlog.back().lost += bytes;
        else
            backlog.push_back({BacklogItem::Lost, {}, bytes});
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
    void begin();

    void readPort();
    // Overruns the driver counted since the last look (TIOCGICOUNT).
    void pollOverruns();

    void enqueue(SendJob job);

    // Drops the running send and the queued ones, posting nothing for them.
    void cancelSends();

    // Lets queued output drain for a moment, then closes the port and ends
    // the thread. A stalled line (flow control held, slow rate) cannot keep
    // the close waiting: what is left is dropped.
    void shutdown();

private:
    void finish();

    // A device that went away shows up as read or write errors on a line that
    // has hung up.
    bool hungUp() const;

    int outputQueued() const;

    void quietSpell();

    // Runs inside QSerialPort's own read or write handling, which goes on
    // using its buffers afterwards: the port is touched only later.
    void portError(QSerialPort::SerialPortError error);

    // The device went away: what came before it is kept, each role reports
    // once, and the port is closed so that it can be opened again once the
    // device is back.
    void deviceGone();

    template <typename F> void later(F f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    }

    void startNext();

    void writeBlock(const QByteArray& block);

    void written(qint64 n);

    void blockDone();

    void nextFileBlock();

    // No byte moved on for the whole write time-out: neither into the driver
    // nor out of its queue onto the line.
    void checkStall();

    void reportProgress();

    void failSend();

    void endSend(QEvent::Type type, quint32 value);

    void scheduleNext();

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
    bool m_dropWhenFull = false; // reading on drops bytes: holding would not help
    QTimer m_overrunPoll;
    bool m_haveIcount = false;
    qint64 m_overruns = 0;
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
    // The I/O side made on the thread itself (the port opened there).
    void setIo(IoSide* io) { m_io = io; }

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

// Keeps the thread of a stopped link until it has ended, so that nobody
// waits for it on the GUI thread.
void retire(std::unique_ptr<IoThread> thread);
// Waits up to `ms` for the retired threads; true when none is left running.
bool waitForRetired(int ms);

} // namespace link_io
