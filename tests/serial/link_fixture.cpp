/*
 * Supports the serial link tests with a pseudo-terminal, a recorder of what the link reports, and
 * wrappers that note what the program does to the device through tcsetattr, write and read.
 * LinkTest sets up the application, the pty, and a TSerialLink whose chunks and events go to the
 * LinkRecorder; tests then drive the master side with writeMaster and readMaster. The wrappers
 * pass each call on to the definition dlsym finds next and store what they see under a mutex or in
 * atomics, keyed by the device number from fstat. Tests read those records back through
 * requestedLines, watchedWrites, watchedReadBytes and readerAsleep.
 */
#include "tests/serial/link_fixture.h"

#include "tests/serial/pty_speed.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

// Creates one QCoreApplication for the whole process on the first call. argc and argv are static
// because Qt keeps referring to them, and the application is never deleted.
void ensureCoreApplication() {
    static int argc = 1;
    static char name[] = "serial_logic_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Runs the event loop for ms milliseconds so the link's queued events and timers are handled while
// the test waits.
void spinFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

LinkRecorder::LinkRecorder() {
    m_clock.start();
}

// Chunks are logged with QEvent::None as their type, so chunkSizes can pick them out of the same
// time-ordered list as the events.
void LinkRecorder::onChunk(const QByteArray& chunk) {
    received += chunk;
    seen.push_back({QEvent::None, quint32(chunk.size()), m_clock.elapsed()});
}

// Link events are logged with their wParam as the value and consumed; other events go on to
// QObject.
bool LinkRecorder::event(QEvent* e) {
    if (!SerialLinkEvent::isLinkEvent(e))
        return QObject::event(e);
    seen.push_back({e->type(), static_cast<SerialLinkEvent*>(e)->wParam(), m_clock.elapsed()});
    return true;
}

int LinkRecorder::count(QEvent::Type type) const {
    int n = 0;
    for (const Seen& s : seen)
        n += s.type == type;
    return n;
}

quint64 LinkRecorder::sum(QEvent::Type type) const {
    quint64 total = 0;
    for (const Seen& s : seen)
        if (s.type == type)
            total += s.value;
    return total;
}

std::vector<quint32> LinkRecorder::chunkSizes() const {
    std::vector<quint32> sizes;
    for (const Seen& s : seen)
        if (s.type == QEvent::None)
            sizes.push_back(s.value);
    return sizes;
}

void LinkTest::SetUp() {
    ensureCoreApplication();
    pty = std::make_unique<PtyDevice>();
    QString error;
    ASSERT_TRUE(pty->open(&error)) << error.toStdString();
    // The recorder receives the link's events, and the callback passes each data chunk to onChunk.
    link = std::make_unique<TSerialLink>(&recorder,
                                         [this](const QByteArray& c) { recorder.onChunk(c); });
}

void LinkTest::TearDown() {
    // The link is destroyed first; its threads must then stop within kWaitTimeoutMs.
    link.reset();
    EXPECT_TRUE(TSerialLink::waitForStoppedThreads(kWaitTimeoutMs));
}

SerialLineSettings LinkTest::settings(int readTimeoutMs, int writeTimeoutMs) const {
    SerialLineSettings s;
    s.name = pty->slavePath();
    s.baudRate = 115200;
    s.readTimeoutMs = readTimeoutMs;
    s.writeTimeoutMs = writeTimeoutMs;
    return s;
}

void LinkTest::openLink(const SerialLineSettings& s) {
    const SerialOpenResult result = link->open(s);
    ASSERT_TRUE(result.ok()) << result.message.toStdString() << ": " << result.reason.toStdString();
    ASSERT_TRUE(link->isOpen());
}

namespace {

// Reads from the master, running the event loop, until `enough` holds for
// what came or `ms` passed.
QByteArray readMasterWhile(int masterFd, const std::function<bool(const QByteArray&)>& enough,
                           int ms) {
    QByteArray bytes;
    QElapsedTimer clock;
    clock.start();
    // enough is checked before each poll, so a condition already met returns at once. Events are
    // processed every round so the link can run while the test reads, and each poll waits at most
    // 5 ms.
    while (!enough(bytes) && clock.elapsed() < ms) {
        pollfd p{masterFd, POLLIN, 0};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t got = ::read(masterFd, buffer, sizeof buffer);
            if (got > 0)
                bytes.append(buffer, got);
        }
    }
    return bytes;
}

} // namespace

QByteArray LinkTest::readMaster(qsizetype n, int ms) {
    return readMasterWhile(
        pty->masterFd(), [n](const QByteArray& bytes) { return bytes.size() >= n; }, ms);
}

QByteArray LinkTest::readMasterUntilEnd(const QByteArray& tail) {
    return readMasterWhile(
        pty->masterFd(), [&tail](const QByteArray& bytes) { return bytes.endsWith(tail); },
        kWaitTimeoutMs);
}

// Loops until every byte is written, retrying on EINTR, and continues a short write from where it
// stopped.
void LinkTest::writeMaster(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(pty->masterFd(), bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0) << "write to the master failed";
        done += n;
    }
}

namespace {

std::mutex requestsMutex;
// Each device keeps, in call order, the setting asked for and the setting the driver kept.
std::map<dev_t, std::vector<std::pair<termios, termios>>> requests;

// Uses the device number, so different descriptors on the same pty match; it is -1 when fstat
// fails.
dev_t deviceOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_rdev : dev_t(-1);
}

// Turns the termios flags into PortLine fields; the baud is not read here, and portLine adds it.
PortLine lineOf(const termios& t) {
    PortLine line;
    switch (t.c_cflag & CSIZE) {
    case CS5:
        line.dataBits = 5;
        break;
    case CS6:
        line.dataBits = 6;
        break;
    case CS7:
        line.dataBits = 7;
        break;
    case CS8:
        line.dataBits = 8;
        break;
    }
    line.parityEnable = t.c_cflag & PARENB;
    line.parityOdd = t.c_cflag & PARODD;
    line.markSpace = t.c_cflag & CMSPAR;
    line.twoStopBits = t.c_cflag & CSTOPB;
    line.rtsCts = t.c_cflag & CRTSCTS;
    line.xonOut = t.c_iflag & IXON;
    line.xonIn = t.c_iflag & IXOFF;
    return line;
}

} // namespace

// Sees every line setting the program asks for, QSerialPort's included, and
// passes it on.
extern "C" int tcsetattr(int fd, int action, const termios* t) {
    using Real = int (*)(int, int, const termios*);
    // The real function is looked up once through RTLD_NEXT, so this definition wraps the C
    // library's own.
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "tcsetattr"));
    const int result = real(fd, action, t);
    // Recorded whether or not it was refused (glibc refuses a setting the
    // driver did not take up).
    termios kept{};
    // The setting read back is what the driver kept, and it is stored next to the one asked for.
    if (::tcgetattr(fd, &kept) == 0) {
        std::lock_guard lock(requestsMutex);
        requests[deviceOf(fd)].push_back({*t, kept});
    }
    return result;
}

// Returns the pairs for the device of fd in call order; a device never set returns an empty list.
std::vector<LineRequest> requestedLines(int fd) {
    std::lock_guard lock(requestsMutex);
    std::vector<LineRequest> lines;
    for (const auto& [asked, kept] : requests[deviceOf(fd)])
        lines.push_back({lineOf(asked), lineOf(kept)});
    return lines;
}

void clearRequestedLines() {
    std::lock_guard lock(requestsMutex);
    requests.clear();
}

namespace {

std::atomic<dev_t> watchedDevice{dev_t(-1)};
std::vector<qint64> writes; // guarded by requestsMutex

} // namespace

// Sees the program's writes, QSerialPort's included, and passes them on.
extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
    using Real = ssize_t (*)(int, const void*, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    const ssize_t written = real(fd, buffer, size);
    const int savedErrno = errno;
    // Only successful writes to the watched device are logged, and errno is restored because fstat
    // may change it.
    if (written > 0 && watchedDevice != dev_t(-1) && deviceOf(fd) == watchedDevice) {
        std::lock_guard lock(requestsMutex);
        writes.push_back(written);
    }
    errno = savedErrno;
    return written;
}

// Drops writes logged earlier before switching to the new device.
void watchWrites(int fd) {
    std::lock_guard lock(requestsMutex);
    writes.clear();
    watchedDevice = deviceOf(fd);
}

std::vector<qint64> watchedWrites() {
    std::lock_guard lock(requestsMutex);
    return writes;
}

namespace {

std::atomic<dev_t> readDevice{dev_t(-1)};
std::atomic<qint64> readBytes{0};
std::atomic<pid_t> readerTid{0};

} // namespace

// Sees the program's reads, QSerialPort's included, and passes them on.
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
    using Real = ssize_t (*)(int, void*, size_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "read"));
    const ssize_t got = real(fd, buffer, size);
    if (got > 0 && readDevice != dev_t(-1)) {
        const int savedErrno = errno;
        if (deviceOf(fd) == readDevice) {
            // The thread that last read from the device is kept so readerAsleep can look at it.
            readerTid = pid_t(::syscall(SYS_gettid));
            readBytes += got;
        }
        errno = savedErrno;
    }
    return got;
}

void watchReads(int fd) {
    // readDevice is unset first, so reads made during the reset are not counted toward the new
    // device.
    readDevice = dev_t(-1);
    readBytes = 0;
    readerTid = 0;
    readDevice = deviceOf(fd);
}

qint64 watchedReadBytes() {
    return readBytes;
}

// It is false when no thread has read yet or the file holds no number. Otherwise the reader counts
// as asleep when its system call is one of the poll or epoll waits.
bool readerAsleep() {
    const pid_t tid = readerTid;
    if (tid == 0)
        return false;
    // The system call the thread sleeps in, or "running".
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(file >> number))
        return false;
    // The waits of Qt's event loops.
    static const std::set<long> eventLoopWaits = {
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_epoll_wait
        SYS_epoll_wait,
#endif
        SYS_ppoll,
        SYS_epoll_pwait,
    };
    return eventLoopWaits.count(number) > 0;
}

// The baud comes from ptyOutputSpeed and the rest from the termios flags; a failing tcgetattr
// counts as a test failure.
PortLine portLine(int fd) {
    termios t{};
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    PortLine line = lineOf(t);
    line.baud = ptyOutputSpeed(fd);
    return line;
}
