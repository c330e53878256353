#ifndef ZANTREL_PORTMON_CAPTURE_EVENT_H
#define ZANTREL_PORTMON_CAPTURE_EVENT_H

/* One event of the kernel side, as it travels through the ring buffer. Shared
   by the BPF program (C) and the agent (C++). */

#define PM_MAX_DATA 8192
#define PM_ARG_SIZE 44 /* struct termios2, the largest ioctl argument decoded */

enum pm_op { PM_OPEN = 1, PM_READ, PM_WRITE, PM_IOCTL, PM_CLOSE, PM_READV, PM_WRITEV };
/* PM_WHOLE: a call reported once, at its exit: its request and completion. */
enum pm_phase { PM_ENTRY = 0, PM_EXIT = 1, PM_WHOLE = 2 };

struct pm_event {
    unsigned long long time_ns; /* CLOCK_MONOTONIC */
    unsigned int tgid;
    unsigned int tid;
    unsigned int dev; /* kernel encoding: major << 20 | minor */
    unsigned char op;
    unsigned char phase;
    unsigned char arg_valid; /* arg holds PM_ARG_SIZE bytes read from the ioctl argument */
    unsigned char pad;
    long long result;
    unsigned long long arg_value; /* the ioctl argument itself */
    unsigned int cmd;
    unsigned int data_len; /* bytes in data */
    unsigned int full_len; /* bytes the call asked for or moved */
    char comm[16];
    unsigned char arg[PM_ARG_SIZE];
    unsigned char data[PM_MAX_DATA];
};

/* Bytes of an event before its data. An event in the ring buffer is this
   header and room for PM_SMALL_DATA, PM_MEDIUM_DATA or PM_MAX_DATA bytes of
   data, or twice PM_MAX_DATA for the vectored calls, whose copies start at a
   variable offset; data_len says how many of them hold data. */
#define PM_HEADER_SIZE __builtin_offsetof(struct pm_event, data)
#define PM_SMALL_DATA 64 /* the port monitor's default data length */
#define PM_MEDIUM_DATA 1024
#define PM_RING_SIZE (32 << 20)
#define PM_MAX_IOV 32 /* iovecs of a readv or writev whose data is copied */

/* Watched devices by the path a program opens them with, so that an open that
   fails, and so has no descriptor to look at, is still recognised. */
#define PM_PATH_SIZE 64

/* Index of the settings array map. */
#define PM_SETTING_DATA_LENGTH 0
#define PM_SETTING_ENABLED 1
#define PM_SETTINGS 2

#endif
