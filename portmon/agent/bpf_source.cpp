#include "portmon/agent/bpf_source.h"

#include "portmon.skel.h"

#include <algorithm>
#include <array>
#include <bpf/libbpf.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace portmon {
namespace {

// libbpf's messages of the last load, so that a refusal can say why.
std::string g_libbpfLog;

int collectLog(enum libbpf_print_level level, const char* format, va_list args) {
    if (level == LIBBPF_DEBUG)
        return 0;
    char line[1024];
    const int n = vsnprintf(line, sizeof line, format, args);
    g_libbpfLog += line;
    return n;
}

// The last lines of libbpf's log: the verifier's or the attach step's reason.
std::string logTail() {
    std::string text = g_libbpfLog;
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    size_t start = text.size();
    for (int lines = 0; lines < 3 && start != std::string::npos && start > 0; ++lines)
        start = text.rfind('\n', start - 1);
    std::string tail = start == std::string::npos ? text : text.substr(start + 1);
    for (char& c : tail)
        if (c == '\n')
            c = ' ';
    return tail;
}

// Events come in several sizes (the kernel side reserves only the room the
// data needs); each is handed on as a whole pm_event, its data copied as far
// as data_len says.
int onEvent(void* ctx, void* data, size_t size) {
    static pm_event event;
    auto* sink = static_cast<const std::function<void(const pm_event&)>*>(ctx);
    if (size < PM_HEADER_SIZE || !sink || !*sink)
        return 0;
    std::memcpy(&event, data, PM_HEADER_SIZE);
    event.data_len = std::min<uint32_t>(
        {event.data_len, static_cast<uint32_t>(size - PM_HEADER_SIZE), PM_MAX_DATA});
    std::memcpy(event.data, static_cast<const uint8_t*>(data) + PM_HEADER_SIZE, event.data_len);
    (*sink)(event);
    return 0;
}

std::function<void(const pm_event&)> g_sink;

bool exists(const char* path) {
    return access(path, F_OK) == 0;
}

// Whether the per-call syscall tracepoints can be attached: libbpf finds them
// through tracefs. When nobody has mounted it, the agent mounts it for itself
// alone, in a mount namespace of its own, so that the machine's mounts stay
// as they are.
bool syscallTracepointsAvailable() {
    static const char* const kWriteTracepoint =
        "/sys/kernel/tracing/events/syscalls/sys_enter_write/id";
    if (exists(kWriteTracepoint) ||
        exists("/sys/kernel/debug/tracing/events/syscalls/sys_enter_write/id"))
        return true;
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    if (!exists("/sys/kernel/tracing/events") &&
        mount("tracefs", "/sys/kernel/tracing", "tracefs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
              nullptr) != 0)
        return false;
    return exists(kWriteTracepoint);
}

} // namespace

std::unique_ptr<BpfSource> BpfSource::load(std::string& error) {
    // The per-call tracepoints' programs need a kernel of 5.15 or later
    // (bpf_task_pt_regs); where they are refused the raw ones may still do.
    if (syscallTracepointsAvailable()) {
        if (auto source = load(true, error))
            return source;
    }
    return load(false, error);
}

std::unique_ptr<BpfSource> BpfSource::load(bool perCall, std::string& error) {
    g_libbpfLog.clear();
    libbpf_set_print(collectLog);
    std::unique_ptr<BpfSource> source(new BpfSource);
    source->m_skel = portmon_bpf__open();
    if (!source->m_skel) {
        error = "the kernel refused the BPF program: " + std::string(std::strerror(errno));
        return nullptr;
    }
    // The programs named tp_* are the per-call tracepoints, the others the raw
    // ones at every syscall: one set is loaded.
    bpf_program* program = nullptr;
    bpf_object__for_each_program(program, source->m_skel->obj) {
        const bool isPerCall = std::strncmp(bpf_program__name(program), "tp_", 3) == 0;
        bpf_program__set_autoload(program, isPerCall == perCall);
    }
    int rc = portmon_bpf__load(source->m_skel);
    if (rc != 0) {
        error = "the kernel refused the BPF program: " + std::string(std::strerror(-rc)) + " (" +
                logTail() + ")";
        return nullptr;
    }
    rc = portmon_bpf__attach(source->m_skel);
    if (rc != 0) {
        error = "the kernel refused to attach the BPF program: " + std::string(std::strerror(-rc)) +
                " (" + logTail() + ")";
        return nullptr;
    }
    source->m_ring =
        ring_buffer__new(bpf_map__fd(source->m_skel->maps.events), onEvent, &g_sink, nullptr);
    if (!source->m_ring) {
        error = "cannot read the BPF ring buffer: " + std::string(std::strerror(errno));
        return nullptr;
    }
    return source;
}

BpfSource::~BpfSource() {
    ring_buffer__free(m_ring);
    portmon_bpf__destroy(m_skel);
}

int BpfSource::eventFd() const {
    return ring_buffer__epoll_fd(m_ring);
}

void BpfSource::drain(const std::function<void(const pm_event&)>& sink) {
    g_sink = sink;
    ring_buffer__consume(m_ring);
    g_sink = nullptr;
}

bool BpfSource::watch(const std::vector<uint32_t>& devices, std::string& error) {
    bpf_map* map = m_skel->maps.watched;
    std::vector<uint32_t> old;
    uint32_t key = 0, next = 0;
    const uint32_t* prev = nullptr;
    while (bpf_map__get_next_key(map, prev, &next, sizeof next) == 0) {
        old.push_back(next);
        key = next;
        prev = &key;
    }
    for (uint32_t dev : old)
        bpf_map__delete_elem(map, &dev, sizeof dev, 0);
    for (uint32_t dev : devices) {
        const uint32_t one = 1;
        if (bpf_map__update_elem(map, &dev, sizeof dev, &one, sizeof one, BPF_ANY) != 0) {
            error = std::strerror(errno);
            return false;
        }
    }
    m_watching = !devices.empty();
    setEnabled(m_enabled);
    return true;
}

void BpfSource::watchPaths(const std::vector<std::pair<std::string, uint32_t>>& paths) {
    bpf_map* map = m_skel->maps.watched_paths;
    char key[PM_PATH_SIZE] = {}, next[PM_PATH_SIZE] = {};
    std::vector<std::array<char, PM_PATH_SIZE>> old;
    const char* prev = nullptr;
    while (bpf_map__get_next_key(map, prev, next, sizeof next) == 0) {
        old.emplace_back();
        std::memcpy(old.back().data(), next, sizeof next);
        std::memcpy(key, next, sizeof next);
        prev = key;
    }
    for (const auto& k : old)
        bpf_map__delete_elem(map, k.data(), k.size(), 0);
    for (const auto& [path, dev] : paths) {
        // Longer ones the kernel side never matches (it reads PM_PATH_SIZE - 1 bytes).
        if (path.empty() || path.size() >= PM_PATH_SIZE - 1)
            continue;
        char name[PM_PATH_SIZE] = {};
        std::memcpy(name, path.data(), path.size());
        bpf_map__update_elem(map, name, sizeof name, &dev, sizeof dev, BPF_ANY);
    }
}

void BpfSource::setSetting(uint32_t index, uint32_t value) {
    bpf_map__update_elem(m_skel->maps.settings, &index, sizeof index, &value, sizeof value,
                         BPF_ANY);
}

void BpfSource::setDataLength(uint32_t length) {
    setSetting(PM_SETTING_DATA_LENGTH, length);
}
// The kernel side runs only while capture is on and something is watched: a
// change of the watched ports keeps capture as the client last set it.
void BpfSource::setEnabled(bool enabled) {
    m_enabled = enabled;
    setSetting(PM_SETTING_ENABLED, enabled && m_watching ? 1 : 0);
}

uint64_t BpfSource::droppedEvents() {
    const int cpus = libbpf_num_possible_cpus();
    if (cpus <= 0)
        return 0;
    std::vector<uint64_t> values(static_cast<size_t>(cpus));
    const uint32_t zero = 0;
    if (bpf_map__lookup_elem(m_skel->maps.dropped, &zero, sizeof zero, values.data(),
                             values.size() * sizeof(uint64_t), 0) != 0)
        return 0;
    uint64_t total = 0;
    for (uint64_t v : values)
        total += v;
    return total;
}

} // namespace portmon
