#include "serial/port_open.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString openPortError() {
    return QCoreApplication::translate("SerialMessages", "打开串口时出错!");
}
QString setPortError() {
    return QCoreApplication::translate("SerialMessages", "设置串口时出错!");
}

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
    result.message = kind == SerialOpenResult::Failure::Open ? openPortError() : setPortError();
    result.reason = reason;
    return result;
}

} // namespace

// Opens and configures the port on the calling thread.
SerialOpenResult openSerialPort(const SerialLineSettings& settings,
                                std::unique_ptr<QSerialPort>& out) {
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
