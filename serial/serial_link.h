#pragma once

#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// The events of an open link, posted to the link's receiver (the window
// that shows it). Each carries one number, wParam().
inline constexpr QEvent::Type WM_COM_RECEIVED =
    QEvent::Type(QEvent::User + 10); // bytes handed over
inline constexpr QEvent::Type WM_COM_SENT =
    QEvent::Type(QEvent::User + 11); // send ended: bytes not yet reported
inline constexpr QEvent::Type WM_COM_ERROR =
    QEvent::Type(QEvent::User + 12); // a port call failed; 0
inline constexpr QEvent::Type WM_COM_SENDING =
    QEvent::Type(QEvent::User + 13); // send pending: bytes since last report
inline constexpr QEvent::Type WM_COM_IDLE =
    QEvent::Type(QEvent::User + 14); // 500 ms of quiet line; 0
inline constexpr QEvent::Type WM_COM_LOST =
    QEvent::Type(QEvent::User + 15); // received bytes lost since the last report

class SerialLinkEvent : public QEvent {
public:
    SerialLinkEvent(QEvent::Type type, quint32 wParam) : QEvent(type), m_wParam(wParam) {}
    quint32 wParam() const { return m_wParam; }

    // The event's type is one of the five above.
    static bool isLinkEvent(const QEvent* event) {
        return event->type() >= WM_COM_RECEIVED && event->type() <= WM_COM_LOST;
    }

private:
    quint32 m_wParam;
};

inline constexpr qint64 kDefaultBacklogCapacity = 32 * 1024 * 1024;

// Line settings as the terminal page holds them.
struct SerialLineSettings {
    QString name; // device opened unchanged, e.g. /dev/ttyUSB0
    qint32 baudRate =
        1200;              // any positive rate; non-standard ones go through the driver as they are
    int parityIndex = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int dataBits = 8;      // 5 to 8
    int stopBitsIndex = 0; // 0 one, 1 one and a half, 2 two
    // Read time-out, ms. Accepted and kept, but it changes nothing here: the
    // link never waits for bytes that have not arrived (every read takes what
    // is queued), so there is no read that could time out. Quiet lines are
    // reported by WM_COM_IDLE every 500 ms.
    int readTimeoutMs = 100;
    // Received bytes the link holds for the window at most (tests make it
    // small to see what happens when it is full).
    qint64 backlogCapacity = kDefaultBacklogCapacity;
    // What a full backlog does. Hold: stop reading, so the driver holds the
    // device up (a pseudo-terminal or USB CDC device waits, flow control
    // stops the sender) or, on a plain UART, drops bytes itself. Drop: read
    // on and drop what does not fit, counted. Auto: Drop on a UART without
    // flow control, where holding would only move the loss into the driver,
    // Hold everywhere else.
    enum class FullBacklog { Auto, Hold, Drop };
    FullBacklog fullBacklog = FullBacklog::Auto;
    // Write time-out, ms: the longest a pending write may go without any of
    // its bytes moving on (into the driver, or out of the driver's queue onto
    // the line). Then the send fails with WM_COM_ERROR and ends; bytes are
    // never dropped silently. Slow baud rates are not a stall as long as the
    // line keeps draining. 0 or less: no limit.
    int writeTimeoutMs = 100;
};

struct SerialOpenResult {
    enum class Failure { None, Open, Settings };
    Failure failure = Failure::None;
    QString
        message; // "打开串口时出错!" or "设置串口时出错!", shown titled "错误"; empty on success
    QString reason; // the system's reason, for a detail line
    bool ok() const { return failure == Failure::None; }
};

struct SerialSendResult {
    QString message; // "打开文件时出错!" when the file cannot be opened; empty on success
    QString reason;  // the system's reason
    bool ok() const { return message.isEmpty(); }
};

// Hexadecimal text to bytes, in place: pairs of hex digits become bytes, a
// digit alone (before a non-digit or at the end) becomes a byte of its own
// value, every non-digit is skipped. False when anything was skipped or left
// unpaired before a non-digit; the bytes produced are kept either way.
bool hexTextToBytes(QByteArray& data);

// The open serial port and its I/O thread. Lives on the GUI thread: every
// function below is called there, and the receiver gets its events and the
// chunk handler runs there.
//
// One I/O thread owns the port. It drains the port at once into a backlog of
// up to backlogCapacity bytes, so a busy window does not make the driver's
// small buffer overrun; the GUI thread takes the backlog in order, one chunk
// (1 to kChunkSize bytes) per event-loop pass: it calls the chunk handler,
// then posts WM_COM_RECEIVED with the chunk's length. WM_COM_IDLE and the
// reader's WM_COM_ERROR are queued behind the bytes that came before them.
//
// A full backlog stops reading the port where that holds the device up (flow
// control, a pseudo-terminal, a USB CDC device). A plain UART without flow
// control keeps receiving and its driver would drop what does not fit,
// unseen, so there the link reads on and drops the bytes itself, counted
// (see SerialLineSettings::fullBacklog). Overruns the driver reports
// (TIOCGICOUNT, where it has the counters) are counted too. Every loss
// reaches the receiver as WM_COM_LOST, in order with the bytes.
//
// Sends run on the I/O thread one after another in the order asked; each
// ends with one WM_COM_SENT (or WM_COM_ERROR on failure, or nothing when
// stopped). While a write is pending, WM_COM_SENDING comes every 500 ms.
//
// Stopping never waits for the I/O thread: it asks and returns. After stop()
// no chunk is handed over and no event of the link reaches the receiver
// (those still queued are withdrawn; so one receiver serves one link).
class TSerialLink {
public:
    static constexpr int kChunkSize = 2048;
    static constexpr int kFileBlockSize = 512;
    static constexpr int kIdleMs = 500;
    static constexpr qint64 kBacklogCapacity = kDefaultBacklogCapacity;

    using ChunkHandler = std::function<void(const QByteArray& chunk)>;

    // `receiver` gets the five events; `onChunkReceived` gets every received
    // chunk. Both on the thread that constructs the link. The chunk handler
    // must not destroy the link; it may call stop().
    TSerialLink(QObject* receiver, ChunkHandler onChunkReceived);
    // Stops (without waiting) if still open.
    ~TSerialLink();

    TSerialLink(const TSerialLink&) = delete;
    TSerialLink& operator=(const TSerialLink&) = delete;

    // Opens the port exclusively, applies the line settings (flow control is
    // kept as the port had it), zeroes the counters and starts the I/O thread.
    // A port that cannot be opened, or that another program holds: Open. A
    // setting the port or the platform refuses or does not keep when read
    // back (1.5 stop bits on Linux; parity and 5 to 7 data bits on a
    // pseudo-terminal; data bits outside 5..8, an unknown parity index, a
    // rate the driver rejects): Settings, with the port closed again. Opening
    // an open link stops it first; a port that a link stopped a moment ago
    // still holds is waited for (under a second).
    SerialOpenResult open(const SerialLineSettings& settings);
    using OpenHandler = std::function<void(const SerialOpenResult& result)>;
    // The same open on the link's own thread: returns at once, and `done`
    // runs on this thread with the result (never after stop()). Until then
    // the link is opening; a failed open leaves it closed.
    void openAsync(const SerialLineSettings& settings, OpenHandler done);
    bool isOpening() const;
    // True from a successful open until stop(); stays true after an error
    // such as unplugging (the page closes it).
    bool isOpen() const;

    // Sends `bytes` as one write.
    void sendText(const QByteArray& bytes);
    // Converts `hexText` with hexTextToBytes (its result ignored) and sends
    // the bytes as one write.
    void sendHex(const QByteArray& hexText);
    // Sends the file's content in kFileBlockSize-byte blocks, each written
    // after the previous one completed. When the file cannot be opened it
    // returns the message and reason, and WM_COM_SENT with 0 still follows.
    SerialSendResult sendFile(const QString& path);
    // Ends the running send and drops the queued ones; their events are not
    // delivered.
    void stopSend();
    // Sends asked for that have neither ended (WM_COM_SENT, or the writer's
    // WM_COM_ERROR, delivered) nor been stopped.
    int sendsPending() const;

    // Closes the link: the I/O thread stops sending, closes the port and
    // ends by itself within a second. Returns at once; safe to call twice.
    void stop();

    QString name() const;
    qint32 baudRate() const;

    // Byte counters, updated on the GUI thread just before the event that
    // carries the count is posted (WM_COM_RECEIVED; WM_COM_SENDING and
    // WM_COM_SENT), so a handler of that event reads the new total.
    qint64 rxTotal() const;
    qint64 txTotal() const;
    // Received bytes lost since the open (backlog full, driver overruns).
    qint64 lostTotal() const;
    void resetRxTotal();
    void resetTxTotal();

    // Waits up to `ms` for the I/O threads of stopped links to end; for the
    // end of the process and for tests. True when none is left running.
    static bool waitForStoppedThreads(int ms);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
