#pragma once

#include "serial/serial_link.h"
#include "tests/support/wait_until.h"
#include "tools/devsim/devsim.h"

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

// The application object the link's events need; made once per process.
void ensureCoreApplication();

// Runs the event loop for `ms`.
void spinFor(int ms);

// Everything a link handed to the window, in the order the window saw it:
// chunks (type 0) and the five events, with the time of each.
struct Seen {
    QEvent::Type type; // QEvent::None for a chunk
    quint32 value;     // the event's wParam, or the chunk's length
    qint64 atMs;       // since the recorder was made
};

class LinkRecorder : public QObject {
public:
    LinkRecorder();

    std::vector<Seen> seen;
    QByteArray received; // every chunk, joined

    void onChunk(const QByteArray& chunk);
    int count(QEvent::Type type) const;
    quint64 sum(QEvent::Type type) const;
    std::vector<quint32> chunkSizes() const;
    qint64 nowMs() const { return m_clock.elapsed(); }

protected:
    bool event(QEvent* e) override;

private:
    QElapsedTimer m_clock;
};

// A pty pair and a link with a recorder, opened on the pty by default.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    SerialLineSettings settings(int readTimeoutMs = 100, int writeTimeoutMs = 100) const;
    // Opens the link on the pty; fails the test when it does not open.
    void openLink(const SerialLineSettings& s);
    void openLink() { openLink(settings()); }

    // Reads from the master until `n` bytes came or `ms` passed.
    QByteArray readMaster(qsizetype n, int ms = kWaitTimeoutMs);
    // Reads from the master until what came ends with `tail`, or the wait
    // times out; returns all of it.
    QByteArray readMasterUntilEnd(const QByteArray& tail);
    // Writes all of `bytes` to the master.
    void writeMaster(const QByteArray& bytes);

    std::unique_ptr<PtyDevice> pty;
    LinkRecorder recorder;
    std::unique_ptr<TSerialLink> link;
};

// The slave's line settings as the kernel holds them.
struct PortLine {
    unsigned baud = 0; // the output speed, non-standard rates included
    int dataBits = 0;
    bool parityEnable = false, parityOdd = false, markSpace = false;
    bool twoStopBits = false;
    bool rtsCts = false, xonOut = false, xonIn = false;
};
PortLine portLine(int fd);

// Every line setting asked of the device behind `fd` since the last clear,
// oldest first, as asked (what reached the driver, including bits a
// pseudo-terminal does not keep: it stays at 8 data bits and drops the parity
// enable) and as the driver then held it.
struct LineRequest {
    PortLine asked, kept;
};
std::vector<LineRequest> requestedLines(int fd);
void clearRequestedLines();

// The sizes of the writes that reach the device behind `fd`, from now on.
void watchWrites(int fd);
std::vector<qint64> watchedWrites();

// The bytes read from the device behind `fd` from now on, and whether the
// thread that read them has since gone back to sleep in its event loop (so it
// is done with what it read). For a window that stays busy until the link's
// I/O thread holds everything that came.
void watchReads(int fd);
qint64 watchedReadBytes();
bool readerAsleep();
