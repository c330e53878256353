#include "portmon/agent/port_scope.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace portmon {
namespace {

// Character device majors of the kernel's device list.
constexpr unsigned kBsdPtyMasterMajor = 2;
constexpr unsigned kBsdPtySlaveMajor = 3;
constexpr unsigned kTtyMajor = 4; // minors 0-63 virtual consoles, 64-255 8250 ports
constexpr unsigned kFirstSerialMinor = 64;
constexpr unsigned kTtyAuxMajor = 5; // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kPrinterMajor = 6;
constexpr unsigned kVcsMajor = 7; // virtual console memory
constexpr unsigned kParportMajor = 99;
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

// The sysfs entry of a character device: a tty with a device behind it.
bool isTtyHardware(unsigned major, unsigned minor) {
    const std::string entry =
        "/sys/dev/char/" + std::to_string(major) + ":" + std::to_string(minor);
    char target[PATH_MAX];
    const ssize_t n = readlink((entry + "/subsystem").c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = '\0';
    const char* base = std::strrchr(target, '/');
    if (std::strcmp(base ? base + 1 : target, "tty") != 0)
        return false;
    struct stat st {};
    return stat((entry + "/device").c_str(), &st) == 0;
}

} // namespace

std::optional<std::string> refusalFor(unsigned major, unsigned minor, uid_t owner, uid_t client,
                                      bool ttyHardware) {
    if (major == kTtyAuxMajor)
        return "not a port: the system's terminal, console or pseudo-terminal multiplexer";
    if ((major == kTtyMajor && minor < kFirstSerialMinor) || major == kVcsMajor)
        return "not a port: a virtual console";
    if (major == kBsdPtyMasterMajor || major == kBsdPtySlaveMajor)
        return "not a port: a legacy pseudo-terminal";
    if (major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor) {
        if (owner != client)
            return "not permitted: another user's pseudo-terminal";
        return std::nullopt;
    }
    if (major == kParportMajor || major == kPrinterMajor)
        return std::nullopt;
    if (!ttyHardware)
        return "not a serial or parallel port";
    return std::nullopt;
}

PortCheck checkPort(const std::string& name, uid_t client) {
    PortCheck check;
    if (name.empty()) {
        check.reason = "no port name";
        return check;
    }
    // O_PATH: the device is only looked at, not opened (opening a serial port
    // raises its modem lines); every check below is on this one inode.
    check.path = name;
    int fd = open(check.path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && name.find('/') == std::string::npos) {
        check.path = "/dev/" + name;
        fd = open(check.path.c_str(), O_PATH | O_CLOEXEC);
    }
    if (fd < 0) {
        check.reason = check.path + ": " + std::strerror(errno);
        return check;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        close(fd);
        check.reason = "not a character device";
        return check;
    }
    const unsigned maj = major(st.st_rdev), min = minor(st.st_rdev);
    if (auto refusal = refusalFor(maj, min, st.st_uid, client, isTtyHardware(maj, min))) {
        close(fd);
        check.reason = *refusal;
        return check;
    }
    // The client must be able to open it for reading and writing himself.
    const int rc = faccessat(fd, "", R_OK | W_OK, AT_EMPTY_PATH | AT_EACCESS);
    const int error = errno;
    close(fd);
    if (rc != 0) {
        check.reason = std::string("not permitted: ") + std::strerror(error);
        return check;
    }
    check.dev = (maj << 20) | min;
    return check;
}

} // namespace portmon
