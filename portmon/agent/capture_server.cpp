#include "portmon/agent/capture_server.h"

#include "portmon/capture_records.h"
#include "portmon/capture_text.h"
#include "portmon/protocol.h"
#include "portmon/socket_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace portmon {
namespace {

// Records kept for a client that does not fetch; beyond this they are counted
// as lost and reported, never dropped silently. Enough for far more than the
// page's 500 ms between fetches at some 250000 small writes a second.
constexpr size_t kMaxQueuedBytes = 128u << 20;

const char* opName(uint8_t op) {
    switch (op) {
    case PM_OPEN:
        return "IRP_MJ_CREATE";
    case PM_READ:
    case PM_READV:
        return "IRP_MJ_READ";
    case PM_WRITE:
    case PM_WRITEV:
        return "IRP_MJ_WRITE";
    case PM_CLOSE:
        return "IRP_MJ_CLOSE";
    case PM_IOCTL:
        return "IRP_MJ_DEVICE_CONTROL";
    default:
        return "IRP_MJ_UNKNOWN";
    }
}

std::string cString(const uint8_t* p, size_t size) {
    const void* nul = std::memchr(p, 0, size);
    return std::string(reinterpret_cast<const char*>(p),
                       nul ? static_cast<const uint8_t*>(nul) - p : size);
}

// A field taken from outside (a process name, a port name) with its control
// characters replaced, so that a TAB in it cannot make up another field.
std::string fieldText(const uint8_t* p, size_t size) {
    std::string text = cString(p, size);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

int64_t monotonicToUnixNs() {
    timespec real{}, mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (int64_t(real.tv_sec) - mono.tv_sec) * 1000000000LL + (real.tv_nsec - mono.tv_nsec);
}

// Kernel encoding of a character device's number, or 0 when the path is none;
// path receives where it was found.
uint32_t deviceOf(const std::string& name, std::string& path) {
    struct stat st {};
    path = name;
    if (stat(path.c_str(), &st) != 0 && name.find('/') == std::string::npos) {
        path = "/dev/" + name;
        if (stat(path.c_str(), &st) != 0)
            return 0;
    }
    if (!S_ISCHR(st.st_mode))
        return 0;
    return (major(st.st_rdev) << 20) | minor(st.st_rdev);
}

uint32_t u32At(const std::vector<uint8_t>& v, size_t offset) {
    uint32_t x;
    std::memcpy(&x, v.data() + offset, 4);
    return x;
}

// Acts on the file system as the given user for its lifetime: the socket is
// made by, and belongs to, the user, and nothing at a path the user chose is
// touched with root's rights (no chown that a symlink could redirect).
class FsUid {
public:
    explicit FsUid(uid_t uid) : m_old(static_cast<uid_t>(setfsuid(uid))) {}
    ~FsUid() { setfsuid(m_old); }
    FsUid(const FsUid&) = delete;
    FsUid& operator=(const FsUid&) = delete;

private:
    uid_t m_old;
};

} // namespace

CaptureSession::CaptureSession(CaptureSource& source)
    : m_source(source), m_monoToUnixNs(monotonicToUnixNs()) {
    m_source.setDataLength(m_dataLength);
}

int CaptureSession::handle(uint32_t code, const std::vector<uint8_t>& input,
                           std::vector<uint8_t>& output) {
    output.clear();
    switch (code) {
    case kStartCapture:
        m_capturing = true;
        m_source.setEnabled(true);
        return 0;
    case kStopCapture:
        m_capturing = false;
        m_source.setEnabled(false);
        return 0;
    case kDiscardRecords:
        m_source.drain([this](const pm_event& e) { onEvent(e); });
        m_queue.clear();
        m_queueHead = 0;
        m_recordSizes.clear();
        m_pending.clear();
        return 0;
    case kFetchRecords: {
        m_source.drain([this](const pm_event& e) { onEvent(e); });
        reportLosses();
        size_t length = 0;
        while (!m_recordSizes.empty() && length + m_recordSizes.front() <= kFetchBufferSize) {
            length += m_recordSizes.front();
            m_recordSizes.pop_front();
        }
        output.assign(m_queue.begin() + m_queueHead, m_queue.begin() + m_queueHead + length);
        m_queueHead += length;
        // Fetched bytes are dropped from the front once they are the larger part.
        if (m_queueHead == m_queue.size()) {
            m_queue.clear();
            m_queueHead = 0;
        } else if (m_queueHead > m_queue.size() / 2) {
            m_queue.erase(m_queue.begin(), m_queue.begin() + m_queueHead);
            m_queueHead = 0;
        }
        return 0;
    }
    case kSetFilter:
        if (input.size() != kFilterRecordSize)
            return EINVAL;
        m_include = cString(input.data(), kFilterTextSize);
        m_exclude = cString(input.data() + kFilterTextSize, kFilterTextSize);
        m_logReads = input[2 * kFilterTextSize] != 0;
        m_logWrites = input[2 * kFilterTextSize + 1] != 0;
        return 0;
    case kSelectSerialPorts:
        return selectPorts(0, input, output);
    case kSelectParallelPorts:
        return selectPorts(1, input, output);
    case kDataFormat:
        if (input.size() != 4)
            return EINVAL;
        m_hex = u32At(input, 0) == 1;
        return 0;
    case kDataLength:
        if (input.size() != 4)
            return EINVAL;
        m_dataLength = std::min(u32At(input, 0), kMaxDataLength);
        m_source.setDataLength(m_dataLength);
        return 0;
    default:
        return ENOTTY;
    }
}

int CaptureSession::selectPorts(int table, const std::vector<uint8_t>& input,
                                std::vector<uint8_t>& output) {
    if (input.size() != kPortSelectionSize)
        return EINVAL;
    const uint32_t wanted = u32At(input, 0);
    std::map<uint32_t, std::string> names;
    std::vector<std::pair<std::string, uint32_t>> paths;
    uint32_t granted = 0;
    for (size_t i = 0; i < kPortCount; ++i) {
        if (!(wanted & (1u << i)))
            continue;
        const std::string name = cString(input.data() + 4 + i * kPortNameSize, kPortNameSize);
        std::string path;
        const uint32_t dev = name.empty() ? 0 : deviceOf(name, path);
        if (dev != 0 && !names.count(dev)) {
            // As given and with its links resolved (a by-id name and its tty).
            paths.emplace_back(path, dev);
            if (char* real = realpath(path.c_str(), nullptr)) {
                if (path != real)
                    paths.emplace_back(real, dev);
                free(real);
            }
            names[dev] = fieldText(input.data() + 4 + i * kPortNameSize, kPortNameSize);
            granted |= 1u << i;
        }
    }
    std::vector<uint32_t> devices;
    for (const auto& t : {names, m_portNames[1 - table]})
        for (const auto& [dev, name] : t)
            devices.push_back(dev);
    std::string error;
    if (!m_source.watch(devices, error))
        return EIO;
    m_portNames[table] = std::move(names);
    m_portPaths[table] = std::move(paths);
    std::vector<std::pair<std::string, uint32_t>> allPaths = m_portPaths[0];
    allPaths.insert(allPaths.end(), m_portPaths[1].begin(), m_portPaths[1].end());
    m_source.watchPaths(allPaths);
    output.resize(4);
    std::memcpy(output.data(), &granted, 4);
    return 0;
}

bool CaptureSession::passesFilter(const std::string& app, const std::string& request,
                                  const std::string& port) const {
    // A pattern concerns the request (whole, or its first word), the
    // application (with or without pid) or the port.
    const std::string firstWord = request.substr(0, request.find(' '));
    const std::string appName = app.substr(0, app.rfind(':'));
    auto hits = [&](const std::string& patterns) {
        for (const std::string* t : {&request, &firstWord, &app, &appName, &port})
            if (anyPatternMatches(patterns, *t))
                return true;
        return false;
    };
    const std::string include = m_include.empty() ? "*" : m_include;
    return hits(include) && !(!m_exclude.empty() && hits(m_exclude));
}

void CaptureSession::queue(uint8_t kind, uint32_t sequence, uint64_t timeNs, std::string text) {
    const size_t size = recordStride(text.size());
    if (m_queue.size() - m_queueHead + size > kMaxQueuedBytes) {
        ++m_recordsLost;
        return;
    }
    const uint64_t unixNs = timeNs ? uint64_t(int64_t(timeNs) + m_monoToUnixNs) : 0;
    appendRecord(m_queue,
                 {sequence, kind, unixNs ? fileTimeFromUnixNs(unixNs) : 0, std::move(text)});
    m_recordSizes.push_back(static_cast<uint32_t>(size));
}

void CaptureSession::reportLosses() {
    const uint64_t dropped = m_source.droppedEvents();
    if (dropped > m_droppedReported) {
        queue(kRecordNotice, ++m_sequence, 0,
              "zantrel-portmond\tEVENTS LOST\t\t" + std::to_string(dropped - m_droppedReported) +
                  " events dropped by the kernel (buffer full)\t");
        m_droppedReported = dropped;
    }
    if (m_recordsLost > m_recordsLostReported) {
        const uint64_t lost = m_recordsLost - m_recordsLostReported;
        m_recordsLostReported = m_recordsLost;
        queue(kRecordNotice, ++m_sequence, 0,
              "zantrel-portmond\tRECORDS LOST\t\t" + std::to_string(lost) +
                  " records not fetched in time\t");
    }
}

namespace {

bool isReadOp(const pm_event& e) {
    return e.op == PM_READ || e.op == PM_READV;
}

bool isWriteOp(const pm_event& e) {
    return e.op == PM_WRITE || e.op == PM_WRITEV;
}

std::span<const uint8_t> argOf(const pm_event& e) {
    return {e.arg, std::min<size_t>(e.arg_valid, PM_ARG_SIZE)};
}

} // namespace

std::span<const uint8_t> CaptureSession::dataOf(const pm_event& e) const {
    return {e.data, std::min({e.data_len, m_dataLength, static_cast<uint32_t>(PM_MAX_DATA)})};
}

void CaptureSession::onEvent(const pm_event& e) {
    if (!m_capturing)
        return;
    if (e.phase != PM_EXIT)
        onRequest(e);
    if (e.phase != PM_ENTRY)
        onCompletion(e);
}

void CaptureSession::onRequest(const pm_event& e) {
    const bool isRead = isReadOp(e);
    const bool isWrite = isWriteOp(e);
    const std::span<const uint8_t> data = dataOf(e);
    const std::span<const uint8_t> arg = argOf(e);
    std::string port;
    for (const auto& t : m_portNames)
        if (auto it = t.find(e.dev); it != t.end())
            port = it->second;
    const std::string app = fieldText(reinterpret_cast<const uint8_t*>(e.comm), sizeof e.comm) +
                            ':' + std::to_string(e.tgid);
    std::string request = opName(e.op);
    std::string content;
    if (e.op == PM_IOCTL) {
        request += ' ' + ioctlName(e.cmd);
        if (ioctlSetsTermios(e.cmd)) {
            if (auto s = describeTermios(arg))
                content = *s;
        } else if (e.cmd == 0x540B) {
            static const char* const kQueues[] = {"TCIFLUSH", "TCOFLUSH", "TCIOFLUSH"};
            content = e.arg_value < 3 ? kQueues[e.arg_value] : std::to_string(e.arg_value);
        } else if ((e.cmd == 0x5416 || e.cmd == 0x5417 || e.cmd == 0x5418) && arg.size() >= 4) {
            content = describeModemLines(u32At({e.arg, e.arg + 4}, 0));
        }
    } else if (isWrite) {
        content = formatData(data, m_hex);
    }
    const bool shown =
        !(isRead && !m_logReads) && !(isWrite && !m_logWrites) && passesFilter(app, request, port);
    const uint32_t sequence = ++m_sequence;
    m_pending[e.tid] = {sequence, shown};
    if (shown)
        queue(kRecordRequest, sequence, e.time_ns,
              app + '\t' + request + '\t' + port + "\t\t" + content);
}

void CaptureSession::onCompletion(const pm_event& e) {
    const bool isRead = isReadOp(e);
    const std::span<const uint8_t> data = dataOf(e);
    const std::span<const uint8_t> arg = argOf(e);
    auto it = m_pending.find(e.tid);
    if (it == m_pending.end())
        return; // its request came before capturing started or was lost (reported)
    const Pending pending = it->second;
    m_pending.erase(it);
    if (!pending.shown)
        return;
    std::string content;
    if (isRead && e.result > 0) {
        content = formatData(data, m_hex);
    } else if (e.op == PM_IOCTL && e.result >= 0) {
        if (ioctlGetsTermios(e.cmd)) {
            if (auto s = describeTermios(arg))
                content = *s;
        } else if (e.cmd == 0x5415 && arg.size() >= 4) {
            content = describeModemLines(u32At({e.arg, e.arg + 4}, 0));
        }
    }
    queue(kRecordCompletion, pending.sequence, e.time_ns,
          "\t\t\t" + resultName(e.result) + '\t' + content);
}

std::string defaultSocketPath(uid_t uid) {
    return "/run/user/" + std::to_string(uid) + "/zantrel-portmond.sock";
}

CaptureServer::CaptureServer(CaptureSource& source, ServerOptions options)
    : m_source(source), m_options(std::move(options)), m_session(source) {}

CaptureServer::~CaptureServer() {
    if (m_listenFd >= 0) {
        close(m_listenFd);
        const FsUid asUser(m_options.allowedUid);
        unlink(m_options.socketPath.c_str());
    }
}

std::string CaptureServer::listen() {
    const FsUid asUser(m_options.allowedUid);
    const std::string& path = m_options.socketPath;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return "socket path too long or empty: " + path;
    // The folder must belong to the user (or root, or an unprivileged agent
    // itself) and be closed to others, so that nobody else can put anything
    // at the path.
    const std::string folder = path.substr(0, path.rfind('/') == 0 ? 1 : path.rfind('/'));
    struct stat st {};
    if (path.rfind('/') == std::string::npos || lstat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return "socket folder missing: " + folder;
    const bool trustedOwner =
        st.st_uid == m_options.allowedUid || st.st_uid == 0 || st.st_uid == geteuid();
    if (!trustedOwner || (st.st_mode & 022))
        return "socket folder " + folder + " is open to other users";
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return path + " exists and is not a socket";
        unlink(path.c_str());
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    m_listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return std::string("socket: ") + std::strerror(errno);
    const mode_t old = umask(0177);
    const int rc = bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (rc != 0 || ::listen(m_listenFd, 4) != 0) {
        const std::string reason = std::strerror(errno);
        close(m_listenFd);
        m_listenFd = -1;
        return "cannot listen on " + path + ": " + reason;
    }
    return {};
}

bool CaptureServer::serveRequest(int fd) {
    RequestHeader header{};
    if (!readAll(fd, &header, sizeof header) || header.magic != kRequestMagic ||
        header.inputLength > kMaxRequestInput)
        return false;
    std::vector<uint8_t> input(header.inputLength), output;
    if (!readAll(fd, input.data(), input.size()))
        return false;
    ReplyHeader reply{};
    reply.error = m_session.handle(header.code, input, output);
    reply.outputLength = static_cast<uint32_t>(output.size());
    return writeAll(fd, &reply, sizeof reply) && writeAll(fd, output.data(), output.size());
}

int CaptureServer::run() {
    int client = -1;
    while (client < 0) {
        pollfd p{m_listenFd, POLLIN, 0};
        const int n = poll(&p, 1, m_options.firstClientTimeoutMs);
        if (n == 0)
            return 2; // nobody came
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 &&
            cred.uid == m_options.allowedUid) {
            const ReplyHeader welcome{0, 0};
            if (writeAll(fd, &welcome, sizeof welcome))
                client = fd;
            else
                close(fd);
        } else {
            const ReplyHeader refused{EACCES, 0};
            writeAll(fd, &refused, sizeof refused);
            close(fd);
        }
    }
    const auto sink = [this](const pm_event& e) { m_session.onEvent(e); };
    while (true) {
        pollfd p[3] = {
            {client, POLLIN, 0}, {m_source.eventFd(), POLLIN, 0}, {m_listenFd, POLLIN, 0}};
        if (poll(p, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (p[1].revents & POLLIN)
            m_source.drain(sink);
        if (p[2].revents & POLLIN) {
            // One client at a time: a second one is told so and dropped.
            const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const ReplyHeader busy{EBUSY, 0};
                writeAll(fd, &busy, sizeof busy);
                close(fd);
            }
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!serveRequest(client))
                break;
        }
    }
    close(client);
    return 0;
}

} // namespace portmon
