/*
 * Reads the kernel's output speed through TCGETS2; 0 when the ioctl fails.
 */
#include "tests/serial/pty_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

unsigned ptyOutputSpeed(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}
