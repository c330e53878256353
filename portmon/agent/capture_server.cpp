/*
 * Serves one client: run() polls the client socket and the source's event fd, feeds events to
 * CaptureSession::onEvent and hands each request to CaptureSession::handle. The session turns
 * events into text records, a request record and a completion record tied by a sequence number
 * held per thread in m_pending, filters them and appends them to m_queue, from which kFetchRecords
 * hands over whole records. Port selection checks each named port for the client's uid and tells
 * the source which devices and paths to watch. Losses in the kernel or the queue become notice
 * records.
 */
#include "portmon/agent/capture_server.h"

#include "portmon/agent/port_scope.h"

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
#include <sys/socket.h>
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

// Ends at the first NUL, or after size bytes when there is none, so a fixed-size field filled to
// its end is read whole.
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

// Offset from CLOCK_MONOTONIC, which event times use, to Unix time, read once per session; e.g.
// real 1000.2 s and monotonic 400.7 s give 600e9 - 0.5e9 = 599.5e9 ns, the nanosecond part being
// allowed to go negative.
int64_t monotonicToUnixNs() {
    timespec real{}, mono{};
    clock_gettime(CLOCK_REALTIME, &real);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (int64_t(real.tv_sec) - mono.tv_sec) * 1000000000LL + (real.tv_nsec - mono.tv_nsec);
}

uint32_t u32At(const std::vector<uint8_t>& v, size_t offset) {
    uint32_t x;
    std::memcpy(&x, v.data() + offset, 4);
    return x;
}

} // namespace

CaptureSession::CaptureSession(CaptureSource& source, uid_t client)
    : m_source(source), m_client(client), m_monoToUnixNs(monotonicToUnixNs()) {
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
        // Draining first runs waiting events through onEvent now, so the clearing below removes
        // them instead of leaving them for the next fetch; with m_pending cleared, completions of
        // earlier calls are ignored.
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
        // Whole records are taken while their sum stays within kFetchBufferSize, so no record is
        // split between fetches.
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
        // Layout: include text and exclude text, kFilterTextSize bytes each, then one byte for
        // reads and one for writes.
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
        // Capped; the same value limits what the kernel copies and what dataOf shows.
        m_dataLength = std::min(u32At(input, 0), kMaxDataLength);
        m_source.setDataLength(m_dataLength);
        return 0;
    default:
        return ENOTTY;
    }
}

// Input: a 32-bit mask of wanted ports, then kPortCount names of kPortNameSize bytes. Output: the
// granted mask, then an "index TAB reason" line per refused port; e.g. mask 0b101 with port 2
// refused gives mask 1 and a line for 2. Table 0 is serial, 1 parallel.
int CaptureSession::selectPorts(int table, const std::vector<uint8_t>& input,
                                std::vector<uint8_t>& output) {
    if (input.size() != kPortSelectionSize)
        return EINVAL;
    const uint32_t wanted = u32At(input, 0);
    std::map<uint32_t, std::string> names;
    std::vector<std::pair<std::string, uint32_t>> paths;
    uint32_t granted = 0;
    std::string refusals;
    for (size_t i = 0; i < kPortCount; ++i) {
        if (!(wanted & (1u << i)))
            continue;
        const std::string name = cString(input.data() + 4 + i * kPortNameSize, kPortNameSize);
        // Looked up with the agent's credentials, which are the client's.
        PortCheck check = checkPort(name, m_client);
        // A device granted earlier in this call is refused under a second name, so each device has
        // one name here.
        if (check.dev != 0 && names.count(check.dev)) {
            check.reason = "the same device as a port before it";
            check.dev = 0;
        }
        if (check.dev == 0) {
            const auto* reason = reinterpret_cast<const uint8_t*>(check.reason.data());
            refusals += std::to_string(i) + '\t' + fieldText(reason, check.reason.size()) + '\n';
            continue;
        }
        // As given and with its links resolved (a by-id name and its tty).
        paths.emplace_back(check.path, check.dev);
        if (char* real = realpath(check.path.c_str(), nullptr)) {
            if (check.path != real)
                paths.emplace_back(real, check.dev);
            free(real);
        }
        names[check.dev] = fieldText(input.data() + 4 + i * kPortNameSize, kPortNameSize);
        granted |= 1u << i;
    }
    std::vector<uint32_t> devices;
    // The source replaces its whole set on each watch(), so the other table's devices are passed
    // again to stay watched.
    for (const auto& t : {names, m_portNames[1 - table]})
        for (const auto& [dev, name] : t)
            devices.push_back(dev);
    std::string error;
    if (!m_source.watch(devices, error))
        return EIO;
    // Replaced only after watch() succeeds, so on failure the earlier selection stays.
    m_portNames[table] = std::move(names);
    m_portPaths[table] = std::move(paths);
    std::vector<std::pair<std::string, uint32_t>> allPaths = m_portPaths[0];
    allPaths.insert(allPaths.end(), m_portPaths[1].begin(), m_portPaths[1].end());
    m_source.watchPaths(allPaths);
    output.resize(4);
    std::memcpy(output.data(), &granted, 4);
    output.insert(output.end(), refusals.begin(), refusals.end());
    return 0;
}

// Each pattern list is tried on the request, its first word, the app, the app without ":pid" and
// the port; e.g. "cat:1234" is also tried as "cat". Empty include means "*"; exclude wins over
// include.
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
    // A record that would take the unfetched bytes past kMaxQueuedBytes is only counted in
    // m_recordsLost.
    if (m_queue.size() - m_queueHead + size > kMaxQueuedBytes) {
        ++m_recordsLost;
        return;
    }
    // Time 0, used for notices, stays 0; other monotonic times are moved to Unix time before
    // conversion.
    const uint64_t unixNs = timeNs ? uint64_t(int64_t(timeNs) + m_monoToUnixNs) : 0;
    appendRecord(m_queue,
                 {sequence, kind, unixNs ? fileTimeFromUnixNs(unixNs) : 0, std::move(text)});
    m_recordSizes.push_back(static_cast<uint32_t>(size));
}

// Reports only growth since the last notice. The dropped count is marked after its notice is
// queued, so a lost notice raises m_recordsLost and is reported by the second block in the same
// call; the lost count is marked before, so its own lost notice is reported next time.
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
    // arg_valid is taken as a byte count capped at PM_ARG_SIZE; 0 gives no argument bytes.
    return {e.arg, std::min<size_t>(e.arg_valid, PM_ARG_SIZE)};
}

} // namespace

std::span<const uint8_t> CaptureSession::dataOf(const pm_event& e) const {
    // E.g. data_len 100 with a data length of 64 shows 64 bytes, even though the kernel copied
    // more.
    return {e.data, std::min({e.data_len, m_dataLength, static_cast<uint32_t>(PM_MAX_DATA)})};
}

void CaptureSession::onEvent(const pm_event& e) {
    // Events outside capture leave no pending entry, so their completions are ignored later.
    if (!m_capturing)
        return;
    // PM_WHOLE goes to both, request first, so the completion finds the pending entry just made.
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
    // Hidden reads and writes still get a sequence number and pending entry, so their completion
    // is found and hidden too.
    const bool shown =
        !(isRead && !m_logReads) && !(isWrite && !m_logWrites) && passesFilter(app, request, port);
    const uint32_t sequence = ++m_sequence;
    // Keyed by thread: a new request replaces one still pending on that thread.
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
    // Empty app, request and port fields; the request's sequence number ties the two records.
    queue(kRecordCompletion, pending.sequence, e.time_ns,
          "\t\t\t" + resultName(e.result) + '\t' + content);
}

CaptureServer::CaptureServer(CaptureSource& source, int fd, uid_t client)
    : m_source(source), m_fd(fd), m_session(source, client) {}

bool sendRefusal(int fd, int error, const std::string& reason) {
    const std::string text = reason.substr(0, kMaxGreetingText);
    const ReplyHeader header{error, static_cast<uint32_t>(text.size())};
    return writeAll(fd, &header, sizeof header) && writeAll(fd, text.data(), text.size());
}

bool CaptureServer::serveRequest() {
    const int fd = m_fd;
    RequestHeader header{};
    // Bad framing ends the connection; an error from handle() only goes back in reply.error.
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
    const ReplyHeader welcome{0, 0};
    int result = writeAll(m_fd, &welcome, sizeof welcome) ? 0 : 1;
    const auto sink = [this](const pm_event& e) { m_session.onEvent(e); };
    while (result == 0) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {m_source.eventFd(), POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            result = 1;
            break;
        }
        // Events are drained as they arrive, not only on fetch, so the ring empties while the
        // client is idle.
        if (p[1].revents & POLLIN)
            m_source.drain(sink);
        // A hang-up or error also reaches serveRequest, whose failing read ends the loop with
        // result still 0.
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !serveRequest())
            break;
    }
    // Nobody is left to fetch what would be captured.
    m_source.setEnabled(false);
    return result;
}

} // namespace portmon
