#pragma once

// What the agent agrees to watch: serial and parallel port hardware and the
// client's own pseudo-terminals, and only what the client could open himself.
// Never the system's terminals (/dev/tty, /dev/console, /dev/ptmx), virtual
// consoles or other users' pseudo-terminals: watching those would show other
// people's keystrokes.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace portmon {

// Why a character device of this number is no port the client may watch, or
// nothing when it is one. owner is the device node's owner; ttyHardware says
// that the device is a tty with hardware behind it (its sysfs entry has a
// "device" link and belongs to the tty subsystem).
std::optional<std::string> refusalFor(unsigned major, unsigned minor, uid_t owner, uid_t client,
                                      bool ttyHardware);

struct PortCheck {
    uint32_t dev = 0;   // kernel encoding (major << 20 | minor); 0 when refused
    std::string path;   // where it was found: the name, or /dev/ + name
    std::string reason; // why it was refused
};

// Looks the name up (as a path, else under /dev) with the calling process's
// own credentials, which in the agent are the client's, and applies
// refusalFor and an access check for reading and writing.
PortCheck checkPort(const std::string& name, uid_t client);

} // namespace portmon
