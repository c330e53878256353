/* Many small writes to a pseudo-terminal: opens a pair, drains the master in
   a thread and writes COUNT blocks of 16 bytes to the slave, one write() each.
   Prints the time the writes took, and the CPU time of the whole process
   (writer and reader, user and system) to the end.

     pty_write_bench [--wait] [COUNT]     (default 200000)

   With --wait it first prints "pty PATH" (the slave) and waits for a line on
   its standard input, so that a caller can start watching the port. */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { kBlock = 16 };

struct drain {
    int fd;
    long long expected;
    long long got;
};

static void* drain_master(void* arg) {
    struct drain* d = arg;
    char buf[65536];
    while (d->got < d->expected) {
        ssize_t n = read(d->fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        d->got += n;
    }
    return NULL;
}

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    int wait_for_go = 0;
    long count = 200000;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--wait") == 0) {
            wait_for_go = 1;
        } else {
            char* end = NULL;
            count = strtol(argv[i], &end, 10);
            if (*argv[i] == '\0' || *end != '\0' || count <= 0) {
                fprintf(stderr, "usage: pty_write_bench [--wait] [COUNT]\n");
                return 2;
            }
        }
    }

    int master = -1, slave = -1;
    char name[128];
    if (openpty(&master, &slave, name, NULL, NULL) != 0) {
        perror("openpty");
        return 1;
    }
    /* Raw: the bytes go through unchanged, no echo back into the master. */
    struct termios t;
    if (tcgetattr(slave, &t) != 0) {
        perror("tcgetattr");
        return 1;
    }
    cfmakeraw(&t);
    if (tcsetattr(slave, TCSANOW, &t) != 0) {
        perror("tcsetattr");
        return 1;
    }

    if (wait_for_go) {
        printf("pty %s\n", name);
        fflush(stdout);
        char line[16];
        if (!fgets(line, sizeof line, stdin))
            return 1;
    }

    struct drain d = {master, (long long)count * kBlock, 0};
    pthread_t reader;
    if (pthread_create(&reader, NULL, drain_master, &d) != 0) {
        fprintf(stderr, "pthread_create failed\n");
        return 1;
    }
    char block[kBlock];
    memcpy(block, "0123456789ABCDEF", kBlock);
    const double start = now_s();
    for (long i = 0; i < count; ++i) {
        ssize_t n = write(slave, block, kBlock);
        if (n < 0 && errno == EINTR) {
            --i;
            continue;
        }
        if (n != kBlock) {
            perror("write");
            return 1;
        }
    }
    const double elapsed = now_s() - start;
    pthread_join(reader, NULL);
    if (d.got != d.expected) {
        fprintf(stderr, "the master read %lld of %lld bytes\n", d.got, d.expected);
        return 1;
    }
    struct rusage use;
    getrusage(RUSAGE_SELF, &use);
    const double cpu = (double)use.ru_utime.tv_sec + (double)use.ru_utime.tv_usec / 1e6 +
                       (double)use.ru_stime.tv_sec + (double)use.ru_stime.tv_usec / 1e6;
    printf("elapsed %.6f s for %ld writes, cpu %.6f s\n", elapsed, count, cpu);
    close(slave);
    close(master);
    return 0;
}
