/*
 * Starts the capture agent as a child process and talks to it over a Unix socket pair with
 * blocking calls bounded by deadlines. spawnAgent wires one socket end to the child's standard
 * input and output and a pipe to its standard error. CaptureClient::start then waits in
 * awaitGreeting for the agent's first reply header; on failure it reaps or drops the process and
 * builds the reason with startFailureReason. Each request writes a RequestHeader and its input,
 * then reads a ReplyHeader and exactly outputLength bytes. Any transport failure closes the
 * socket, so later requests get ENOTCONN until start or attach runs again.
 */
#include "portmon/capture_client.h"

#include "portmon/socket_io.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, passed unchanged to the spawned pkexec or agent.
extern char** environ;

namespace portmon {
namespace {

using Clock = std::chrono::steady_clock;

// Copies at most kPortNameSize - 1 bytes into a slot the caller has already zero-filled, so each
// slot keeps a terminating zero and longer names are cut off.
void putName(std::vector<uint8_t>& out, size_t offset, const std::string& name) {
    std::memcpy(out.data() + offset, name.data(), std::min(name.size(), kPortNameSize - 1));
}

// Drops trailing newlines and spaces, then returns what follows the last remaining newline, e.g.
// "a\nerror: x\n \n" gives "error: x".
std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// Clamped at 0 because a negative timeout makes poll wait forever; with 0 a passed deadline polls
// once and returns at once.
int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads size bytes before the deadline; false when the peer went away, the
// call failed or time ran out (timedOut says which).
bool readWithin(int fd, void* buffer, size_t size, Clock::time_point deadline, bool& timedOut) {
    auto* p = static_cast<uint8_t*>(buffer);
    timedOut = false;
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int n = poll(&pfd, 1, msLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        // poll returned 0, so the deadline passed with no data.
        if (n == 0) {
            timedOut = true;
            return false;
        }
        if (n < 0)
            return false;
        const ssize_t r = read(fd, p, size);
        if (r < 0 && errno == EINTR)
            continue;
        // A read of 0 means the peer closed its end before all size bytes came.
        if (r <= 0)
            return false;
        p += r;
        size -= static_cast<size_t>(r);
    }
    return true;
}

} // namespace

std::string findAgent(const std::string& executableDir) {
    // Only an effective root user may run the copy beside the executable; any other user gets the
    // installed path, or an empty string when that is not executable.
    if (geteuid() == 0) {
        const std::string beside = executableDir + "/zantrel-portmond";
        if (access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    const std::string installed = installedAgentPath();
    return access(installed.c_str(), X_OK) == 0 ? installed : std::string();
}

std::string installedAgentPath() {
    return ZANTREL_AGENT_INSTALLED;
}

std::variant<AgentProcess, CaptureError> spawnAgent(const StartOptions& options) {
    // Unset means pkexec exactly when the effective uid is not 0, so a program run as root spawns
    // the agent directly.
    const bool viaPkexec = options.usePkexec.value_or(geteuid() != 0);
    std::vector<std::string> args;
    // With pkexec first, the agent path becomes pkexec's argument rather than the program run.
    if (viaPkexec)
        args.push_back(options.pkexecPath);
    args.push_back(options.agentPath);

    int pair[2], err[2];
    // Both ends are close-on-exec so the child inherits none of them by chance; dup2 clears that
    // flag on the descriptors it makes, so the child's standard streams still stay open.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return CaptureError{kLoadFailedMessage, std::string("socketpair: ") + std::strerror(errno)};
    if (pipe2(err, O_CLOEXEC) != 0) {
        // errno is saved before close can overwrite it.
        const int error = errno;
        close(pair[0]);
        close(pair[1]);
        return CaptureError{kLoadFailedMessage, std::string("pipe: ") + std::strerror(error)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The same socket end serves as the child's standard input and output, so one bidirectional
    // stream carries requests and replies.
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    // argv points into the strings in args, which must stay alive until the spawn call has
    // returned.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // pkexec is looked up on PATH; the agent is always named by its full path.
    const int rc = viaPkexec ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                             : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copies of the child's ends; otherwise they would keep the socket and
    // pipe open, and the parent would never see end of file or hangup when the child exits.
    close(pair[1]);
    close(err[1]);
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        close(pair[0]);
        close(err[0]);
        return CaptureError{kLoadFailedMessage, std::string(argv[0]) + ": " + std::strerror(rc)};
    }
    return AgentProcess{pair[0], pid, err[0], viaPkexec};
}

std::string startFailureReason(const std::string& greetingText, const std::string& errorOutput,
                               bool exited, int status, bool viaPkexec) {
    // Order of precedence: the agent's own refusal text, then pkexec's exit codes, then the last
    // line of standard error, then a generic text chosen by whether the process exited.
    if (!greetingText.empty())
        return greetingText;
    std::string reason = lastLine(errorOutput);
    // The exit codes are read only when the process was reaped, ended normally and was pkexec;
    // e.g. status 127 with standard error "x\n" gives "not permitted: x".
    if (exited && WIFEXITED(status) && viaPkexec) {
        // pkexec: 126 = the user dismissed the authentication dialog,
        // 127 = not authorised or pkexec could not run.
        if (WEXITSTATUS(status) == 126)
            return "pkexec cancelled: the authentication was dismissed";
        if (WEXITSTATUS(status) == 127)
            return "not permitted: " + (reason.empty() ? std::string("pkexec refused") : reason);
    }
    if (!reason.empty())
        return reason;
    return exited ? "the capture agent ended before it was ready"
                  : "the capture agent did not become ready in time";
}

// Layout: the 4-byte mask in host byte order, then kPortCount port-name slots, then kPortCount
// device-name slots, each kPortNameSize bytes; port i's name sits at 4 + i * kPortNameSize and its
// device name at 4 + (kPortCount + i) * kPortNameSize.
std::vector<uint8_t> encodePortSelection(uint32_t mask, const PortTable& table) {
    std::vector<uint8_t> out(kPortSelectionSize, 0);
    std::memcpy(out.data(), &mask, 4);
    for (size_t i = 0; i < kPortCount; ++i) {
        putName(out, 4 + i * kPortNameSize, table.portNames[i]);
        putName(out, 4 + (kPortCount + i) * kPortNameSize, table.deviceNames[i]);
    }
    return out;
}

// The include text at 0 and the exclude text at kFilterTextSize, each cut to kFilterTextSize - 1
// bytes so a zero follows it, then a read flag byte and a write flag byte.
std::vector<uint8_t> encodeFilter(const CaptureFilter& filter) {
    std::vector<uint8_t> out(kFilterRecordSize, 0);
    std::memcpy(out.data(), filter.include.data(),
                std::min(filter.include.size(), kFilterTextSize - 1));
    std::memcpy(out.data() + kFilterTextSize, filter.exclude.data(),
                std::min(filter.exclude.size(), kFilterTextSize - 1));
    out[2 * kFilterTextSize] = filter.recordReads ? 1 : 0;
    out[2 * kFilterTextSize + 1] = filter.recordWrites ? 1 : 0;
    return out;
}

// Four bytes in host byte order.
std::vector<uint8_t> encodeValue(uint32_t value) {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

// Output: a 4-byte watched mask, then lines "index\treason". A line counts only when the decimal
// number ends exactly at a nonempty prefix before the tab and is below kPortCount; e.g. "3\tbusy"
// sets reasons[3] to "busy", while "x\tbusy" or "99\tbusy" is skipped.
Selection decodeSelection(const std::vector<uint8_t>& output) {
    Selection s;
    if (output.size() < 4) {
        s.error = EPROTO;
        return s;
    }
    std::memcpy(&s.watched, output.data(), 4);
    const std::string text(output.begin() + 4, output.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        char* numberEnd = nullptr;
        const unsigned long index = std::strtoul(line.c_str(), &numberEnd, 10);
        if (tab != std::string::npos && numberEnd == line.c_str() + tab && tab > 0 &&
            index < kPortCount)
            s.reasons[index] = line.substr(tab + 1);
        // On a last line without a newline end equals text.size(), so start passes the end and the
        // loop stops.
        start = end + 1;
    }
    return s;
}

CaptureClient::~CaptureClient() {
    stop();
}

std::optional<CaptureError> CaptureClient::start(const StartOptions& options) {
    // Disconnects any earlier agent first, so one client holds at most one agent.
    stop();
    auto spawned = spawnAgent(options);
    if (auto* error = std::get_if<CaptureError>(&spawned))
        return *error;
    const AgentProcess process = std::get<AgentProcess>(spawned);
    m_fd = process.fd;
    m_agent = process.pid;
    auto error = awaitGreeting(options.readyTimeoutMs, process.errorFd, process.viaPkexec);
    // Standard error is read only while waiting for the greeting, so its descriptor is closed on
    // success and failure alike.
    close(process.errorFd);
    if (error)
        stop();
    return error;
}

std::optional<CaptureError> CaptureClient::attach(int fd) {
    stop();
    m_fd = fd;
    // No standard-error pipe and no process here, so only the socket decides the outcome, within
    // requestTimeoutMs.
    auto error = awaitGreeting(requestTimeoutMs, -1, false);
    if (error)
        stop();
    return error;
}

std::optional<CaptureError> CaptureClient::awaitGreeting(int timeoutMs, int errorFd,
                                                         bool viaPkexec) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string received, errorText;
    // poll ignores an entry whose descriptor is negative, so passing -1 once standard error is
    // closed or absent leaves only the socket watched.
    bool socketOpen = true, errorOpen = errorFd >= 0;
    while (socketOpen && received.size() < sizeof(ReplyHeader)) {
        pollfd p[2] = {{m_fd, POLLIN, 0}, {errorOpen ? errorFd : -1, POLLIN, 0}};
        const int n = poll(p, 2, msLeft(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        char buf[4096];
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t r = read(errorFd, buf, sizeof buf);
            if (r <= 0)
                errorOpen = false;
            else
                errorText.append(buf, size_t(r));
        }
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            // Reads no more than the bytes still missing from the header, so any refusal text
            // stays in the socket for readWithin below.
            const ssize_t r = read(m_fd, buf, sizeof(ReplyHeader) - received.size());
            if (r <= 0)
                socketOpen = false;
            else
                received.append(buf, size_t(r));
        }
    }
    std::string greetingText;
    if (received.size() == sizeof(ReplyHeader)) {
        ReplyHeader greeting{};
        std::memcpy(&greeting, received.data(), sizeof greeting);
        // A header with error 0 and no output is the agent saying it is ready; anything else is a
        // refusal whose text, capped at kMaxGreetingText bytes, is read with the same deadline.
        if (greeting.error == 0 && greeting.outputLength == 0)
            return std::nullopt;
        greetingText.resize(std::min(greeting.outputLength, kMaxGreetingText));
        bool timedOut = false;
        if (!readWithin(m_fd, greetingText.data(), greetingText.size(), deadline, timedOut))
            greetingText.clear();
        // Refusal text that is absent or could not be read falls back to the errno text of
        // greeting.error.
        if (greetingText.empty())
            greetingText =
                std::string("the capture agent refused: ") + std::strerror(greeting.error);
    }
    // Ending, or hung: then it is ended (a pkexec'd one is not ours to signal;
    // closing its socket ends it).
    int status = 0;
    bool exited = false;
    // m_agent is set only by start; after attach it is -1 and only the socket's state tells
    // whether the peer ended.
    if (m_agent > 0) {
        // Still open with no refusal counts as hung, which also covers a poll error; SIGTERM and
        // closing the socket end it, so the blocking waitpid below returns.
        const bool timedOut = socketOpen && greetingText.empty();
        if (timedOut) {
            kill(m_agent, SIGTERM);
            close(m_fd);
            m_fd = -1;
        }
        // A process ended by this code is not reported as exited, so the reason becomes "did not
        // become ready in time".
        exited = waitpid(m_agent, &status, 0) == m_agent && !timedOut;
        m_agent = -1;
    } else {
        exited = !socketOpen;
    }
    return CaptureError{kLoadFailedMessage,
                        startFailureReason(greetingText, errorText, exited, status, viaPkexec)};
}

void CaptureClient::stop() {
    // Closing the socket comes first because that is what makes the agent leave.
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_agent > 0) {
        // The agent leaves when its connection closes; give it a moment, then
        // let it be (under pkexec it is not ours to signal).
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_agent, nullptr, WNOHANG) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_agent = -1;
    }
}

CaptureClient::Reply CaptureClient::request(uint32_t code, const std::vector<uint8_t>& input) {
    Reply reply;
    if (m_fd < 0) {
        reply.error = ENOTCONN;
        return reply;
    }
    // One deadline covers the whole exchange, both the reply header and its output.
    const auto deadline = Clock::now() + std::chrono::milliseconds(requestTimeoutMs);
    const RequestHeader header{kRequestMagic, code, static_cast<uint32_t>(input.size())};
    ReplyHeader answer{};
    bool timedOut = false;
    // An outputLength above kFetchBufferSize is treated like a broken stream rather than trusted
    // as an allocation size.
    if (!writeAll(m_fd, &header, sizeof header) || !writeAll(m_fd, input.data(), input.size()) ||
        !readWithin(m_fd, &answer, sizeof answer, deadline, timedOut) ||
        answer.outputLength > kFetchBufferSize) {
        close(m_fd);
        m_fd = -1;
        // timedOut is set only by readWithin, so a failed write reports EPIPE.
        reply.error = timedOut ? ETIMEDOUT : EPIPE;
        return reply;
    }
    reply.output.resize(answer.outputLength);
    if (!readWithin(m_fd, reply.output.data(), reply.output.size(), deadline, timedOut)) {
        close(m_fd);
        m_fd = -1;
        reply.error = timedOut ? ETIMEDOUT : EPIPE;
        reply.output.clear();
        return reply;
    }
    // The agent's own error travels alongside whatever output it sent; only transport failures
    // clear the output.
    reply.error = answer.error;
    return reply;
}

int CaptureClient::startCapture() {
    return request(kStartCapture).error;
}
int CaptureClient::stopCapture() {
    return request(kStopCapture).error;
}
int CaptureClient::discardRecords() {
    return request(kDiscardRecords).error;
}
int CaptureClient::setFilter(const CaptureFilter& filter) {
    return request(kSetFilter, encodeFilter(filter)).error;
}
int CaptureClient::setDataFormat(bool hex) {
    return request(kDataFormat, encodeValue(hex ? 1 : 0)).error;
}
int CaptureClient::setDataLength(uint32_t length) {
    return request(kDataLength, encodeValue(length)).error;
}

Selection CaptureClient::selectSerialPorts(uint32_t mask, const PortTable& table) {
    Reply r = request(kSelectSerialPorts, encodePortSelection(mask, table));
    // A transport error gives that error with mask 0 and no reasons; otherwise the output is
    // decoded, and decodeSelection may still report EPROTO.
    return r.error ? Selection{r.error, 0, {}} : decodeSelection(r.output);
}
Selection CaptureClient::selectParallelPorts(uint32_t mask, const PortTable& table) {
    Reply r = request(kSelectParallelPorts, encodePortSelection(mask, table));
    return r.error ? Selection{r.error, 0, {}} : decodeSelection(r.output);
}
CaptureClient::Reply CaptureClient::fetchRecords() {
    return request(kFetchRecords);
}

} // namespace portmon
