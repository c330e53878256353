#include "portmon/capture_client.h"

#include "portmon/agent/capture_server.h"
#include "portmon/socket_io.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace portmon {
namespace {

void putName(std::vector<uint8_t>& out, size_t offset, const std::string& name) {
    std::memcpy(out.data() + offset, name.data(), std::min(name.size(), kPortNameSize - 1));
}

std::string lastLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    const size_t nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// The runtime folder when it is the user's own and closed to others.
bool usableRuntimeFolder(const std::string& socketPath, uid_t uid) {
    struct stat st {};
    const std::string folder = socketPath.substr(0, socketPath.rfind('/'));
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::string findAgent(const std::string& executableDir) {
    for (const std::string& path :
         {executableDir + "/zantrel-portmond", std::string(ZANTREL_AGENT_INSTALLED)}) {
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

std::vector<uint8_t> encodePortSelection(uint32_t mask, const PortTable& table) {
    std::vector<uint8_t> out(kPortSelectionSize, 0);
    std::memcpy(out.data(), &mask, 4);
    for (size_t i = 0; i < kPortCount; ++i) {
        putName(out, 4 + i * kPortNameSize, table.portNames[i]);
        putName(out, 4 + (kPortCount + i) * kPortNameSize, table.deviceNames[i]);
    }
    return out;
}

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

CaptureClient::~CaptureClient() {
    stop();
}

std::optional<CaptureError> CaptureClient::start(const StartOptions& options) {
    stop();
    const uid_t uid = getuid();
    char resolved[PATH_MAX];
    if (!realpath(options.agentPath.c_str(), resolved))
        return CaptureError{kLoadFailedMessage, options.agentPath + ": " + std::strerror(errno)};
    std::string socketPath = options.socketPath;
    if (socketPath.empty()) {
        socketPath = defaultSocketPath(uid);
        if (!usableRuntimeFolder(socketPath, uid)) {
            std::string folder =
                (std::filesystem::temp_directory_path() / "zantrel-portmon-XXXXXX").string();
            if (!mkdtemp(folder.data()))
                return CaptureError{kLoadFailedMessage, folder + ": " + std::strerror(errno)};
            m_tempFolder = folder;
            socketPath = folder + "/agent.sock";
        }
    }
    const bool viaPkexec = options.usePkexec.value_or(geteuid() != 0);
    std::vector<std::string> args;
    if (viaPkexec)
        args.push_back(options.pkexecPath);
    args.insert(args.end(), {resolved, "--socket", socketPath, "--uid", std::to_string(uid)});

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return CaptureError{kLoadFailedMessage, std::strerror(errno)};
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return CaptureError{kLoadFailedMessage, std::strerror(errno)};
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        execvp(argv[0], argv.data());
        dprintf(2, "%s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return CaptureError{kLoadFailedMessage, std::strerror(errno)};
    }

    std::string stdoutText, stderrText;
    bool ready = false, outOpen = true, errOpen = true;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.readyTimeoutMs);
    while (!ready && (outOpen || errOpen)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        if (poll(p, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
                continue;
            }
            (i == 0 ? stdoutText : stderrText).append(buf, static_cast<size_t>(n));
        }
        ready = stdoutText.find(std::string(kReadyLine) + '\n') != std::string::npos;
    }
    close(out[0]);
    close(err[0]);
    m_agent = pid;
    if (!ready) {
        int status = 0;
        // Both pipes closed: it is ending, wait for it; else it hangs, end it.
        const bool timedOut = outOpen || errOpen;
        if (timedOut)
            kill(pid, SIGTERM);
        const bool exited = waitpid(pid, &status, 0) == pid && !timedOut;
        m_agent = -1;
        std::string reason = lastLine(stderrText);
        if (exited && WIFEXITED(status) && viaPkexec) {
            // pkexec: 126 = the user dismissed the authentication dialog,
            // 127 = not authorised or pkexec could not run.
            if (WEXITSTATUS(status) == 126)
                reason = "pkexec cancelled: the authentication was dismissed";
            else if (WEXITSTATUS(status) == 127)
                reason = "not permitted: " + (reason.empty() ? "pkexec refused" : reason);
        }
        if (reason.empty())
            reason = exited ? "the capture agent ended before it was ready"
                            : "the capture agent did not become ready in time";
        return CaptureError{kLoadFailedMessage, reason};
    }
    if (auto error = connectTo(socketPath)) {
        stop();
        return error;
    }
    return std::nullopt;
}

std::optional<CaptureError> CaptureClient::connectTo(const std::string& socketPath) {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof addr.sun_path)
        return CaptureError{kLoadFailedMessage, "socket path too long: " + socketPath};
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return CaptureError{kLoadFailedMessage, std::strerror(errno)};
    // The agent answers at once; a hung one must not hang the page.
    const timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ReplyHeader greeting{};
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const std::string reason = socketPath + ": " + std::strerror(errno);
        close(fd);
        return CaptureError{kLoadFailedMessage, reason};
    }
    if (!readAll(fd, &greeting, sizeof greeting)) {
        close(fd);
        return CaptureError{kLoadFailedMessage, "the capture agent closed the connection"};
    }
    if (greeting.error != 0) {
        close(fd);
        return CaptureError{kLoadFailedMessage,
                            greeting.error == EACCES
                                ? "not permitted: the capture agent serves another user"
                                : std::string("the capture agent refused: ") +
                                      std::strerror(greeting.error)};
    }
    m_fd = fd;
    m_socketPath = socketPath;
    return std::nullopt;
}

void CaptureClient::stop() {
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_agent > 0) {
        // The agent leaves when its client goes; give it a moment, then let it be
        // (under pkexec it is not ours to signal).
        for (int i = 0; i < 50; ++i) {
            if (waitpid(m_agent, nullptr, WNOHANG) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_agent = -1;
    }
    if (!m_tempFolder.empty()) {
        // The agent removes its socket; a killed one may leave it behind.
        unlink((m_tempFolder + "/agent.sock").c_str());
        rmdir(m_tempFolder.c_str());
        m_tempFolder.clear();
    }
    m_socketPath.clear();
}

CaptureClient::Reply CaptureClient::request(uint32_t code, const std::vector<uint8_t>& input) {
    Reply reply;
    if (m_fd < 0) {
        reply.error = ENOTCONN;
        return reply;
    }
    const RequestHeader header{kRequestMagic, code, static_cast<uint32_t>(input.size())};
    ReplyHeader answer{};
    if (!writeAll(m_fd, &header, sizeof header) || !writeAll(m_fd, input.data(), input.size()) ||
        !readAll(m_fd, &answer, sizeof answer) || answer.outputLength > kFetchBufferSize) {
        close(m_fd);
        m_fd = -1;
        reply.error = EPIPE;
        return reply;
    }
    reply.output.resize(answer.outputLength);
    if (!readAll(m_fd, reply.output.data(), reply.output.size())) {
        close(m_fd);
        m_fd = -1;
        reply.error = EPIPE;
        reply.output.clear();
        return reply;
    }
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

static std::vector<uint8_t> u32Bytes(uint32_t v) {
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

int CaptureClient::setDataFormat(bool hex) {
    return request(kDataFormat, u32Bytes(hex ? 1 : 0)).error;
}
int CaptureClient::setDataLength(uint32_t length) {
    return request(kDataLength, u32Bytes(length)).error;
}

CaptureClient::Selection CaptureClient::select(uint32_t code, uint32_t mask,
                                               const PortTable& table) {
    Reply r = request(code, encodePortSelection(mask, table));
    Selection s;
    s.error = r.error;
    if (r.error == 0) {
        if (r.output.size() != 4)
            s.error = EPROTO;
        else
            std::memcpy(&s.watched, r.output.data(), 4);
    }
    return s;
}

CaptureClient::Selection CaptureClient::selectSerialPorts(uint32_t mask, const PortTable& table) {
    return select(kSelectSerialPorts, mask, table);
}
CaptureClient::Selection CaptureClient::selectParallelPorts(uint32_t mask, const PortTable& table) {
    return select(kSelectParallelPorts, mask, table);
}
CaptureClient::Reply CaptureClient::fetchRecords() {
    return request(kFetchRecords);
}

} // namespace portmon
