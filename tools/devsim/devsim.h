#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;
class QTimer;

// A pseudo-terminal pair standing in for a device on a serial line: the
// slave is the port a terminal opens, the master is the device's end.
class PtyDevice {
public:
    PtyDevice() = default;
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Creates the pair with the slave in raw mode. The slave stays open here
    // too, so that the pair outlives the terminal closing and reopening it.
    bool open(QString* error);
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    int slaveFd() const { return m_slave; }

    // Points `linkPath` at the slave, replacing what was there at once
    // (never a moment without the link). Removed again by the destructor.
    bool setLink(const QString& linkPath, QString* error);

    // The device goes away: the master closes, the slave hangs up.
    void unplug();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
};

struct DevSimOptions {
    enum class Mode { Echo, Line, Burst, Frames };
    Mode mode = Mode::Echo;
    int periodMs = 1000;         // line and frame modes
    qint64 burstBytes = 1 << 20; // burst mode
    QString linkPath = QStringLiteral("/tmp/zantrel-sim");
};

// The burst pattern from `offset` on: byte i is i mod 251, a period prime to
// every block size, so a lost, doubled or swapped block shows.
QByteArray burstPattern(qint64 offset, qint64 length);

// The periodic line, numbered from 0: "Zantrel sim line 0\r\n".
QByteArray counterLine(quint32 number);

// Layout of a memory image frame: head mark A5 5A, the image, end mark FE DC.
// The image holds a little-endian snapshot of the device's variables.
struct MemoryImageLayout {
    static constexpr int kCounter = 0;     // uint8, +1 per frame
    static constexpr int kSawtooth = 1;    // uint16, +37 per frame
    static constexpr int kTemperature = 3; // int16, tenths of a degree, swings -20.0 .. 60.0
    static constexpr int kUptimeMs = 5;    // uint32
    static constexpr int kVoltage = 9;     // float, 3.0 .. 3.6
    static constexpr int kFlags = 13;      // uint8, one bit walking
    static constexpr int kImageSize = 16;  // two spare bytes of zero
    static constexpr int kFrameSize = 2 + kImageSize + 2;
};

// The frame the device sends as its `tick`-th (from 0), `periodMs` apart.
QByteArray memoryFrame(quint32 tick, int periodMs);

// The simulated microcontroller on the master end of a PtyDevice, run by the
// event loop of the thread it lives on.
class DevSim : public QObject {
public:
    DevSim(PtyDevice& pty, DevSimOptions options);
    ~DevSim() override;

    void start();
    qint64 bytesWritten() const { return m_written; }
    bool burstDone() const {
        return m_mode == DevSimOptions::Mode::Burst && m_written >= m_burstBytes;
    }
    // Milliseconds the burst took, from start to the last byte written.
    qint64 burstMs() const { return m_burstMs; }

private:
    void readable();
    void writable();
    void tick();
    void queue(const QByteArray& bytes);

    PtyDevice& m_pty;
    DevSimOptions::Mode m_mode;
    int m_periodMs;
    qint64 m_burstBytes;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::unique_ptr<QTimer> m_timer;
    QByteArray m_pending;
    qint64 m_written = 0;
    qint64 m_burstMs = 0;
    quint32 m_ticks = 0;
    QElapsedTimer m_clock;
};
