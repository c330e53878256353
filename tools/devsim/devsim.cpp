/*
 * Simulates a serial device on a pseudo-terminal. PtyDevice opens a raw slave for terminals to use
 * and keeps the master as the device's end, optionally behind a symlink swapped in by rename.
 * DevSim runs on the event loop around m_pending: echo input, timer ticks (text lines or memory
 * frames) and burst chunks are appended to it, and writable drains it into the non-blocking
 * master. The write notifier is enabled only while bytes remain.
 */
#include "tools/devsim/devsim.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run right after the failing call and before anything else can change
// errno.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the low `bytes` bytes of value starting at index `at`, least significant first: 0x1234
// with 2 bytes puts 0x34 then 0x12. The caller keeps at+bytes within the image.
void putLe(QByteArray& image, int at, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        image[at + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

PtyDevice::~PtyDevice() {
    // Closes both ends first, then removes the link only if setLink succeeded.
    unplug();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

bool PtyDevice::open(QString* error) {
    char name[256] = {};
    termios raw{};
    // openpty applies these raw settings at 115200 baud to the slave; CLOCAL and CREAD let it
    // receive without modem control lines.
    cfmakeraw(&raw);
    cfsetspeed(&raw, B115200);
    raw.c_cflag |= CLOCAL | CREAD;
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        if (error)
            *error = systemError();
        return false;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // FD_CLOEXEC keeps both ends out of any program this process executes; the name buffer holds
    // the slave path openpty filled in.
    m_slavePath = QString::fromLocal8Bit(name);
    return true;
}

bool PtyDevice::setLink(const QString& linkPath, QString* error) {
    const QByteArray target = QFile::encodeName(m_slavePath);
    const QByteArray link = QFile::encodeName(linkPath);
    // The link is made under a temporary name and renamed over linkPath, which replaces any old
    // link in one step. A leftover temporary is unlinked first, because symlink fails when its
    // target name exists.
    const QByteArray temporary = link + ".new";
    ::unlink(temporary.constData());
    if (::symlink(target.constData(), temporary.constData()) != 0 ||
        ::rename(temporary.constData(), link.constData()) != 0) {
        // errno is read before the cleanup unlink, which could overwrite it. m_linkPath stays
        // unset on failure, so the destructor removes no link it did not make.
        if (error)
            *error = systemError();
        ::unlink(temporary.constData());
        return false;
    }
    m_linkPath = linkPath;
    return true;
}

void PtyDevice::unplug() {
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    // Resetting to -1 makes a second call, such as the destructor's after an explicit unplug,
    // close nothing.
    m_master = m_slave = -1;
}

// Byte i is (offset + i) mod 251, so chunks started at the bytes already written join seamlessly:
// offset 4096 begins with 80.
QByteArray burstPattern(qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char((offset + i) % 251);
    return bytes;
}

QByteArray counterLine(quint32 number) {
    return QByteArray("Zantrel sim line ") + QByteArray::number(number) + "\r\n";
}

// Sawtooth wraps at 16 bits. Temperature is 200 + 400·sin(tick/20) tenths, 200 at tick 0. Uptime
// wraps at 32 bits. The float's bit pattern is copied and stored little-endian, and the flag bit
// is tick mod 8, so tick 10 gives 0x04. The frame is 2 + 16 + 2 = 20 bytes.
QByteArray memoryFrame(quint32 tick, int periodMs) {
    using L = MemoryImageLayout;
    QByteArray image(L::kImageSize, '\0');
    putLe(image, L::kCounter, tick & 0xFF, 1);
    putLe(image, L::kSawtooth, (tick * 37) & 0xFFFF, 2);
    const double phase = tick / 20.0;
    const auto temperature = qint16(std::lround(200 + 400 * std::sin(phase)));
    putLe(image, L::kTemperature, quint16(temperature), 2);
    putLe(image, L::kUptimeMs, tick * quint32(periodMs), 4);
    const float voltage = float(3.3 + 0.3 * std::cos(phase / 3));
    quint32 voltageBits = 0;
    std::memcpy(&voltageBits, &voltage, sizeof voltage);
    putLe(image, L::kVoltage, voltageBits, 4);
    putLe(image, L::kFlags, 1u << (tick % 8), 1);
    return QByteArray("\xA5\x5A", 2) + image + QByteArray("\xFE\xDC", 2);
}

DevSim::DevSim(PtyDevice& pty, DevSimOptions options)
    : m_pty(pty), m_mode(options.mode), m_periodMs(options.periodMs),
      m_burstBytes(options.burstBytes) {}

DevSim::~DevSim() = default;

void DevSim::start() {
    const int fd = m_pty.masterFd();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_clock.start();
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { readable(); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    // Stays off until bytes are pending, so an always-writable fd does not wake the loop
    // endlessly.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { writable(); });
    switch (m_mode) {
    case DevSimOptions::Mode::Echo:
        break;
    case DevSimOptions::Mode::Line:
    case DevSimOptions::Mode::Frames:
        m_timer = std::make_unique<QTimer>();
        connect(m_timer.get(), &QTimer::timeout, this, [this] { tick(); });
        m_timer->start(m_periodMs);
        break;
    case DevSimOptions::Mode::Burst:
        // Burst has no timer: this first call fills and writes chunks until the pty is full, then
        // the write notifier takes over.
        writable();
        break;
    }
}

void DevSim::readable() {
    char buffer[4096];
    const ssize_t n = ::read(m_pty.masterFd(), buffer, sizeof buffer);
    if (n <= 0) {
        // EIO while no terminal has the slave open: nothing to read for now.
        return;
    }
    // In the other modes input is read and dropped so it does not fill the pty buffer.
    if (m_mode == DevSimOptions::Mode::Echo)
        queue(QByteArray(buffer, n));
}

void DevSim::tick() {
    // Nobody reads the port: like a UART without a listener, drop rather
    // than pile up.
    if (m_pending.size() > 64 * 1024)
        return;
    // m_ticks advances only when something is queued, so dropped ticks leave no gap in line
    // numbers or frame counters.
    if (m_mode == DevSimOptions::Mode::Line)
        queue(counterLine(m_ticks));
    else
        queue(memoryFrame(m_ticks, m_periodMs));
    ++m_ticks;
}

void DevSim::queue(const QByteArray& bytes) {
    m_pending += bytes;
    writable();
}

// Burst mode refills m_pending with at most 4096 bytes continuing the pattern from m_written;
// m_burstMs is taken once the target count is reached.
void DevSim::writable() {
    const int fd = m_pty.masterFd();
    for (;;) {
        if (m_pending.isEmpty() && m_mode == DevSimOptions::Mode::Burst && m_written < m_burstBytes)
            m_pending = burstPattern(m_written, std::min<qint64>(m_burstBytes - m_written, 4096));
        if (m_pending.isEmpty())
            break;
        const ssize_t n = ::write(fd, m_pending.constData(), size_t(m_pending.size()));
        if (n <= 0)
            break; // full (or gone): wait to be writable again
        m_pending.remove(0, n);
        m_written += n;
        if (m_mode == DevSimOptions::Mode::Burst && m_written >= m_burstBytes)
            m_burstMs = m_clock.elapsed();
    }
    m_writeNotifier->setEnabled(!m_pending.isEmpty());
}
