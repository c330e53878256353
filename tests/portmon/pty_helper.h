#pragma once

// A pseudo-terminal pair as a watched port, and a small program that uses it
// the way a terminal program would, for the tests of the capture agent and of
// the port monitor page.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

struct PtyPair {
    int master = -1, slave = -1;
    std::string name;
    uint32_t dev = 0; // as the kernel side numbers devices
    PtyPair() {
        char buf[128];
        if (openpty(&master, &slave, buf, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        name = buf;
        struct stat st {};
        stat(buf, &st);
        dev = (major(st.st_rdev) << 20) | minor(st.st_rdev);
    }
    // The slave stays open here so that the master does not read EIO before
    // a helper has opened it; this process makes no calls on it meanwhile.
    ~PtyPair() {
        close(slave);
        close(master);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
};

// Runs a helper named comm on the slave: open, 115200 8N1, write "HELLO",
// read the two-byte answer "OK", close. This process plays the far end and
// checks that the helper's I/O went through untouched. Returns the helper's
// pid once it has ended.
inline pid_t runHelper(const PtyPair& pty, const char* comm) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_NAME, comm);
        const int fd = open(pty.name.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0)
            _exit(10);
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        t.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_cc[VMIN] = 2;
        t.c_cc[VTIME] = 0;
        if (tcsetattr(fd, TCSANOW, &t) != 0)
            _exit(11);
        if (write(fd, "HELLO", 5) != 5)
            _exit(12);
        char answer[2];
        if (read(fd, answer, 2) != 2 || answer[0] != 'O' || answer[1] != 'K')
            _exit(13);
        close(fd);
        _exit(0);
    }
    char got[5];
    size_t n = 0;
    while (n < 5) {
        const ssize_t r = read(pty.master, got + n, 5 - n);
        if (r <= 0)
            break;
        n += size_t(r);
    }
    EXPECT_EQ(std::string(got, n), "HELLO");
    EXPECT_EQ(write(pty.master, "OK", 2), 2);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return pid;
}
