// Kernel side of the capture agent. Programs at the entry and exit of the
// calls it reports keep only those on watched character devices (their device
// number is in the map "watched") and hand them to the agent through a ring
// buffer.
//
// Two sets of the same programs; the agent loads one. The syscall tracepoints
// of each call (syscalls/sys_enter_write and so on) run only for those calls,
// so that every other call of every program pays nothing; they need tracefs,
// which the agent mounts for itself when nobody has. Where there is none, the
// raw tracepoints at every syscall's entry and exit do the same work for all
// calls, with the calls of no interest turned away first. Neither needs the
// "tracing" program type (absent from kernels built without direct ftrace
// calls); CO-RE needs only the kernel's BTF.
#include "vmlinux.h"

#include <bpf/bpf_core_read.h>
#include <bpf/bpf_helpers.h>
#include <bpf/bpf_tracing.h>

#include "capture_event.h"

char LICENSE[] SEC("license") = "GPL";

#if defined(__TARGET_ARCH_x86)
#define SYSCALL_NR(regs) BPF_CORE_READ(regs, orig_ax)
#define NR_read 0
#define NR_write 1
#define NR_open 2
#define NR_close 3
#define NR_ioctl 16
#define NR_readv 19
#define NR_writev 20
#define NR_openat 257
#define NR_openat2 437
#elif defined(__TARGET_ARCH_arm64)
#define SYSCALL_NR(regs) BPF_CORE_READ(regs, syscallno)
#define NR_read 63
#define NR_write 64
#define NR_open (-1)
#define NR_close 57
#define NR_ioctl 29
#define NR_readv 65
#define NR_writev 66
#define NR_openat 56
#define NR_openat2 437
#else
#error "syscall numbers of this architecture are missing"
#endif

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(max_entries, 64);
    __type(key, u32);   /* device number, kernel encoding */
    __type(value, u32); /* unused */
} watched SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(max_entries, 256);
    __type(key, char[PM_PATH_SIZE]); /* the path, zero-padded */
    __type(value, u32);              /* its device number */
} watched_paths SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_ARRAY);
    __uint(max_entries, PM_SETTINGS);
    __type(key, u32);
    __type(value, u32);
} settings SEC(".maps");

struct {
    __uint(type, BPF_MAP_TYPE_PERCPU_ARRAY);
    __uint(max_entries, 1);
    __type(key, u32);
    __type(value, u64);
} dropped SEC(".maps");

/* Calls in progress, by thread: what their exit needs to know. */
struct pending_call {
    u32 dev; /* for an open, the device its path names (0: none watched) */
    u32 op;
    u32 cmd;
    u32 pad;
    u64 arg; /* user buffer, iovec array or ioctl argument */
    u64 count;
    u64 time_ns;
};

/* A plain hash (an LRU one takes a shared lock on every update): every call
   that enters also exits, where its entry is removed whether capture is on or
   not, so nothing is left behind to age out. */
struct {
    __uint(type, BPF_MAP_TYPE_HASH);
    __uint(max_entries, 8192);
    __type(key, u32);
    __type(value, struct pending_call);
} pending SEC(".maps");

/* Room for some 180000 small events: a burst of small writes outruns the
   agent for a while when the machine is busy. */
struct {
    __uint(type, BPF_MAP_TYPE_RINGBUF);
    __uint(max_entries, PM_RING_SIZE);
} events SEC(".maps");

/* The agent is woken only once this much waits: every fetch takes what is
   there anyway, and a wakeup per event would cost more than the capture. */
#define PM_WAKE_BYTES (PM_RING_SIZE / 16)

static __always_inline void submit(struct pm_event* e) {
    u64 waiting = bpf_ringbuf_query(&events, BPF_RB_AVAIL_DATA);
    bpf_ringbuf_submit(e, waiting >= PM_WAKE_BYTES ? BPF_RB_FORCE_WAKEUP : BPF_RB_NO_WAKEUP);
}

static __always_inline u32 setting(u32 index) {
    u32* v = bpf_map_lookup_elem(&settings, &index);
    return v ? *v : 0;
}

/* The device of the file behind a descriptor of the current task, when it is
   watched; 0 otherwise. */
static __always_inline u32 watched_dev_of_fd(long fdnum) {
    if (fdnum < 0)
        return 0;
    struct task_struct* task = (struct task_struct*)bpf_get_current_task();
    struct fdtable* fdt = BPF_CORE_READ(task, files, fdt);
    if (!fdt || (unsigned long)fdnum >= BPF_CORE_READ(fdt, max_fds))
        return 0;
    struct file** fds = BPF_CORE_READ(fdt, fd);
    struct file* file = 0;
    if (bpf_probe_read_kernel(&file, sizeof(file), &fds[fdnum]) != 0 || !file)
        return 0;
    u32 dev = BPF_CORE_READ(file, f_inode, i_rdev);
    if (dev == 0 || !bpf_map_lookup_elem(&watched, &dev))
        return 0;
    return dev;
}

static __always_inline void count_drop(void) {
    u32 zero = 0;
    u64* n = bpf_map_lookup_elem(&dropped, &zero);
    if (n)
        __sync_fetch_and_add(n, 1);
}

static __always_inline struct pm_event* fill_event(struct pm_event* e, u32 dev, u8 op, u8 phase,
                                                   u64 time_ns) {
    if (!e) {
        count_drop();
        return 0;
    }
    u64 id = bpf_get_current_pid_tgid();
    e->time_ns = time_ns;
    e->tgid = id >> 32;
    e->tid = (u32)id;
    e->dev = dev;
    e->op = op;
    e->phase = phase;
    e->arg_valid = 0;
    e->pad = 0;
    e->result = 0;
    e->arg_value = 0;
    e->cmd = 0;
    e->data_len = 0;
    e->full_len = 0;
    /* Only a request shows the program's name. */
    if (phase != PM_EXIT) {
        bpf_get_current_comm(e->comm, sizeof(e->comm));
    } else {
        __builtin_memset(e->comm, 0, sizeof(e->comm));
    }
    return e;
}

/* An event with room for `want` data bytes (*room says how many it has): most
   calls carry little data, and small events leave the ring buffer room for
   many more of them. */
static __always_inline struct pm_event* new_event(u32 dev, u8 op, u8 phase, u64 time_ns, u64 want,
                                                  u32* room) {
    struct pm_event* e;
    if (want <= PM_SMALL_DATA) {
        e = bpf_ringbuf_reserve(&events, PM_HEADER_SIZE + PM_SMALL_DATA, 0);
        *room = PM_SMALL_DATA;
    } else if (want <= PM_MEDIUM_DATA) {
        e = bpf_ringbuf_reserve(&events, PM_HEADER_SIZE + PM_MEDIUM_DATA, 0);
        *room = PM_MEDIUM_DATA;
    } else {
        e = bpf_ringbuf_reserve(&events, PM_HEADER_SIZE + PM_MAX_DATA, 0);
        *room = PM_MAX_DATA;
    }
    return fill_event(e, dev, op, phase, time_ns);
}

/* A vectored call's event: room for twice PM_MAX_DATA, so that a copy of up
   to PM_MAX_DATA bytes may start at any offset below PM_MAX_DATA. */
static __always_inline struct pm_event* new_vector_event(u32 dev, u8 op, u8 phase, u64 time_ns) {
    struct pm_event* e = bpf_ringbuf_reserve(&events, PM_HEADER_SIZE + 2 * PM_MAX_DATA, 0);
    return fill_event(e, dev, op, phase, time_ns);
}

/* The data bytes a call of this length gives: the data length the agent set,
   never above PM_MAX_DATA. */
static __always_inline u64 data_wanted(u64 length) {
    u64 max = setting(PM_SETTING_DATA_LENGTH);
    if (max > PM_MAX_DATA)
        max = PM_MAX_DATA;
    return length < max ? length : max;
}

/* Copies the first bytes of a user buffer into an event with `room` bytes. */
static __always_inline void copy_user(struct pm_event* e, u32 room, u64 buf, u64 length) {
    u64 n = data_wanted(length);
    e->full_len = length;
    if (n > room)
        n = room;
    if (n == 0 || n > PM_MAX_DATA)
        return;
    barrier_var(n); /* keep the checked register the one passed on */
    if (bpf_probe_read_user(e->data, n, (const void*)buf) == 0)
        e->data_len = n;
}

/* The data of the iovecs one after the other, up to `length` bytes (what the
   call moved or asked for) or the data length, whichever is less. Every path
   through the loop body leaves `off` with the same known bounds, so that the
   verifier sees one state per iteration instead of one per path. */
static __always_inline void copy_iovecs(struct pm_event* e, u64 iov, u64 count, u64 length) {
    u64 total = data_wanted(length);
    u64 off = 0;
    e->full_len = length;
    for (u32 i = 0; i < PM_MAX_IOV; i++) {
        if (i >= count || off >= total)
            break;
        struct iovec v = {};
        if (bpf_probe_read_user(&v, sizeof(v), (const void*)(iov + i * sizeof(v))) != 0)
            break;
        u64 n = total - off;
        if (v.iov_len < n)
            n = v.iov_len;
        if (n > PM_MAX_DATA)
            n = PM_MAX_DATA;
        /* off < total <= PM_MAX_DATA already; the masks show it to the verifier. */
        u64 at = off & (PM_MAX_DATA - 1);
        barrier_var(n);
        if (bpf_probe_read_user((char*)e + PM_HEADER_SIZE + at, n, v.iov_base) != 0)
            break;
        off = (off + n) & (2 * PM_MAX_DATA - 1);
    }
    e->data_len = off;
}

/* The argument as termios2, termios or int, whichever can be read: a smaller
   object may end at the end of a page. */
static __always_inline void copy_arg(struct pm_event* e, u64 arg) {
    e->arg_value = arg;
    if (!arg)
        return;
    if (bpf_probe_read_user(e->arg, PM_ARG_SIZE, (const void*)arg) == 0)
        e->arg_valid = PM_ARG_SIZE;
    else if (bpf_probe_read_user(e->arg, 36, (const void*)arg) == 0)
        e->arg_valid = 36;
    else if (bpf_probe_read_user(e->arg, 4, (const void*)arg) == 0)
        e->arg_valid = 4;
}

static __always_inline u8 op_of(long id) {
    switch (id) {
    case NR_read:
        return PM_READ;
    case NR_write:
        return PM_WRITE;
    case NR_close:
        return PM_CLOSE;
    case NR_ioctl:
        return PM_IOCTL;
    case NR_readv:
        return PM_READV;
    case NR_writev:
        return PM_WRITEV;
    case NR_openat:
    case NR_openat2:
        return PM_OPEN;
    }
    if (NR_open >= 0 && id == NR_open)
        return PM_OPEN;
    return 0;
}

/* The watched device an opened path names, when it is one of the watched
   paths as given; 0 otherwise. */
static __always_inline u32 watched_dev_of_path(u64 path) {
    char name[PM_PATH_SIZE] = {};
    long n = bpf_probe_read_user_str(name, sizeof(name), (const void*)path);
    if (n <= 0 || n >= PM_PATH_SIZE) /* unreadable, or longer than any watched path */
        return 0;
    u32* dev = bpf_map_lookup_elem(&watched_paths, name);
    return dev ? *dev : 0;
}

/* A call's entry with its first three arguments; for an open, path says
   where its path is (the first argument for open, else the second). */
static __always_inline int on_enter(u8 op, u64 p1, u64 p2, u64 p3, u64 path) {
    /* A write is reported once, at its exit (see write_exit). */
    if (!op || op == PM_WRITE || !setting(PM_SETTING_ENABLED))
        return 0;
    /* Most calls are on other files: those end here, before anything else is read. */
    u32 dev = op == PM_OPEN ? 0 : watched_dev_of_fd((long)p1);
    if (op != PM_OPEN && !dev)
        return 0;
    u64 now = bpf_ktime_get_ns();
    u32 tid = (u32)bpf_get_current_pid_tgid();
    struct pending_call call = {.op = op, .arg = p2, .count = p3, .time_ns = now};

    if (op == PM_OPEN) {
        /* Which device it is shows at exit, from the new descriptor; the path
           tells it for an open that fails. */
        call.dev = watched_dev_of_path(path);
        bpf_map_update_elem(&pending, &tid, &call, BPF_ANY);
        return 0;
    }
    call.dev = dev;
    if (op == PM_IOCTL) {
        call.cmd = (u32)p2;
        call.arg = p3;
    }
    bpf_map_update_elem(&pending, &tid, &call, BPF_ANY);

    u32 room = 0;
    struct pm_event* e;
    if (op == PM_WRITEV) {
        e = new_vector_event(dev, op, PM_ENTRY, now);
        if (!e)
            return 0;
        /* What writev will move: the sum of the lengths is not known here, so
           as much as the iovecs hold, up to the data length. */
        copy_iovecs(e, p2, p3, PM_MAX_DATA);
        e->full_len = 0;
        submit(e);
        return 0;
    }
    e = new_event(dev, op, PM_ENTRY, now, op == PM_WRITE ? data_wanted(p3) : 0, &room);
    if (!e)
        return 0;
    if (op == PM_WRITE) {
        copy_user(e, room, p2, p3);
    } else if (op == PM_READ || op == PM_READV) {
        e->full_len = op == PM_READ ? p3 : 0;
    } else if (op == PM_IOCTL) {
        e->cmd = call.cmd;
        copy_arg(e, call.arg);
    }
    submit(e);
    return 0;
}

/* A write as one event at its exit, request and completion together: half
   the ring buffer traffic and no call to keep, for the call programs make
   most often; and its data is read after the kernel has read it, so its pages
   are present (a probe read cannot fault a page in, and at entry a buffer
   never touched before reads as nothing). The registers still hold the
   call's arguments at exit. */
static __always_inline int write_exit(struct pt_regs* regs, long ret) {
    if (!setting(PM_SETTING_ENABLED) || !regs)
        return 0;
    u32 dev = watched_dev_of_fd((long)PT_REGS_PARM1_CORE_SYSCALL(regs));
    if (!dev)
        return 0;
    u64 buf = PT_REGS_PARM2_CORE_SYSCALL(regs);
    u64 count = PT_REGS_PARM3_CORE_SYSCALL(regs);
    u32 room = 0;
    struct pm_event* e = new_event(dev, PM_WRITE, PM_WHOLE, bpf_ktime_get_ns(),
                                   data_wanted(count), &room);
    if (!e)
        return 0;
    e->result = ret;
    copy_user(e, room, buf, count);
    submit(e);
    return 0;
}

/* A call's exit, other than a write's. */
static __always_inline int on_exit(u8 op, long ret) {
    /* Every call of no interest passes here: no map lookup for them. */
    if (!op)
        return 0;
    u32 tid = (u32)bpf_get_current_pid_tgid();
    struct pending_call* found = bpf_map_lookup_elem(&pending, &tid);
    if (!found)
        return 0;
    struct pending_call call = *found;
    /* Removed also when capture went off meanwhile: a call left behind would
       be taken for a later call of this thread. */
    bpf_map_delete_elem(&pending, &tid);
    if (!setting(PM_SETTING_ENABLED))
        return 0;

    u32 dev = call.dev;
    if (call.op == PM_OPEN) {
        if (ret >= 0)
            dev = watched_dev_of_fd(ret);
        if (!dev)
            return 0;
        u32 none = 0;
        struct pm_event* entry = new_event(dev, PM_OPEN, PM_ENTRY, call.time_ns, 0, &none);
        if (!entry)
            return 0;
        submit(entry);
    }
    u32 room = 0;
    struct pm_event* e;
    if (call.op == PM_READV) {
        e = new_vector_event(dev, call.op, PM_EXIT, bpf_ktime_get_ns());
        if (!e)
            return 0;
        e->result = ret;
        if (ret > 0)
            copy_iovecs(e, call.arg, call.count, ret);
        submit(e);
        return 0;
    }
    u64 want = call.op == PM_READ && ret > 0 ? data_wanted(ret) : 0;
    e = new_event(dev, call.op, PM_EXIT, bpf_ktime_get_ns(), want, &room);
    if (!e)
        return 0;
    e->result = ret;
    if (call.op == PM_READ && ret > 0) {
        copy_user(e, room, call.arg, ret);
    } else if (call.op == PM_IOCTL) {
        e->cmd = call.cmd;
        copy_arg(e, call.arg);
    }
    submit(e);
    return 0;
}

/* The raw tracepoints: every syscall of every program. */

SEC("raw_tracepoint/sys_enter")
int sys_enter(struct bpf_raw_tracepoint_args* ctx) {
    long id = (long)ctx->args[1];
    u8 op = op_of(id);
    if (!op || op == PM_WRITE)
        return 0;
    struct pt_regs* regs = (struct pt_regs*)ctx->args[0];
    u64 p1 = PT_REGS_PARM1_CORE_SYSCALL(regs);
    u64 p2 = PT_REGS_PARM2_CORE_SYSCALL(regs);
    u64 p3 = PT_REGS_PARM3_CORE_SYSCALL(regs);
    return on_enter(op, p1, p2, p3, NR_open >= 0 && id == NR_open ? p1 : p2);
}

SEC("raw_tracepoint/sys_exit")
int sys_exit(struct bpf_raw_tracepoint_args* ctx) {
    struct pt_regs* regs = (struct pt_regs*)ctx->args[0];
    u8 op = op_of(SYSCALL_NR(regs));
    if (op == PM_WRITE)
        return write_exit(regs, (long)ctx->args[1]);
    return on_exit(op, (long)ctx->args[1]);
}

/* The syscall tracepoints: each call of interest only. A program may read
   only the arguments its call has: the kernel refuses to attach one that
   reads beyond its tracepoint's record. */

#define ENTER(name, op, path)                                                                      \
    SEC("tracepoint/syscalls/sys_enter_" #name)                                                    \
    int tp_enter_##name(struct trace_event_raw_sys_enter* ctx) {                                   \
        return on_enter(op, ctx->args[0], ctx->args[1], ctx->args[2], ctx->args[path]);            \
    }
#define EXIT(name, op)                                                                             \
    SEC("tracepoint/syscalls/sys_exit_" #name)                                                     \
    int tp_exit_##name(struct trace_event_raw_sys_exit* ctx) {                                     \
        return on_exit(op, ctx->ret);                                                              \
    }

ENTER(read, PM_READ, 1)
EXIT(read, PM_READ)
ENTER(readv, PM_READV, 1)
EXIT(readv, PM_READV)
ENTER(writev, PM_WRITEV, 1)
EXIT(writev, PM_WRITEV)
ENTER(ioctl, PM_IOCTL, 1)
EXIT(ioctl, PM_IOCTL)
EXIT(close, PM_CLOSE)
ENTER(openat, PM_OPEN, 1)
EXIT(openat, PM_OPEN)
ENTER(openat2, PM_OPEN, 1)
EXIT(openat2, PM_OPEN)
#if defined(__TARGET_ARCH_x86)
ENTER(open, PM_OPEN, 0)
EXIT(open, PM_OPEN)
#endif

SEC("tracepoint/syscalls/sys_enter_close")
int tp_enter_close(struct trace_event_raw_sys_enter* ctx) {
    return on_enter(PM_CLOSE, ctx->args[0], 0, 0, 0);
}

/* A write's registers still hold its arguments at its exit. */
SEC("tracepoint/syscalls/sys_exit_write")
int tp_exit_write(struct trace_event_raw_sys_exit* ctx) {
    if (!setting(PM_SETTING_ENABLED))
        return 0;
    struct pt_regs* regs = (struct pt_regs*)bpf_task_pt_regs(bpf_get_current_task_btf());
    return write_exit(regs, ctx->ret);
}
