// zantrel-portmond: the port monitor's capture agent, the one privileged part.
// It loads the BPF programs, listens on a socket only the starting user can
// reach, serves that one client and exits when the client goes away.
//
// Usage: zantrel-portmond [--socket PATH] [--uid UID]
//
// Under pkexec the user is the one pkexec names (PKEXEC_UID); a --uid that
// names anybody else is refused, so nobody can open the capture to another user.

#include "portmon/agent/bpf_source.h"
#include "portmon/agent/capture_server.h"
#include "portmon/protocol.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

bool parseUid(const char* text, uid_t& uid) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v > 0xfffffffeUL)
        return false;
    uid = static_cast<uid_t>(v);
    return true;
}

// A signal ends the agent; the socket goes with it (unlink is safe in a handler).
// The path is the user's choice: it is removed with the user's rights only.
char g_socketPath[108];
uid_t g_user = 0;
void onSignal(int) {
    setfsuid(g_user);
    if (g_socketPath[0])
        unlink(g_socketPath);
    _exit(0);
}

int fail(int code, const std::string& reason) {
    std::fprintf(stderr, "%s\n", reason.c_str());
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string socketPath;
    bool uidGiven = false;
    uid_t uid = getuid();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (arg == "--uid" && i + 1 < argc) {
            if (!parseUid(argv[++i], uid))
                return fail(2, std::string("bad uid: ") + argv[i]);
            uidGiven = true;
        } else {
            return fail(2, "usage: zantrel-portmond [--socket PATH] [--uid UID]");
        }
    }
    if (const char* pkexecUid = std::getenv("PKEXEC_UID")) {
        uid_t caller = 0;
        if (!parseUid(pkexecUid, caller))
            return fail(2, "bad PKEXEC_UID");
        if (uidGiven && uid != caller)
            return fail(2, "not permitted: --uid names another user than the caller");
        uid = caller;
    } else if (uidGiven && uid != getuid() && getuid() != 0) {
        return fail(2, "not permitted: --uid names another user");
    }
    if (socketPath.empty())
        socketPath = portmon::defaultSocketPath(uid);

    // Raw syscall tracepoints need only the kernel's BTF; syscall tracepoints
    // would need tracefs mounted, which is not at boot.
    std::string error;
    auto source = portmon::BpfSource::load(error);
    if (!source)
        return fail(3, error);

    portmon::CaptureServer server(*source, {socketPath, uid, 30000});
    error = server.listen();
    if (!error.empty())
        return fail(4, error);
    g_user = uid;
    std::snprintf(g_socketPath, sizeof g_socketPath, "%s", socketPath.c_str());
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, onSignal);
    std::printf("%s\n", portmon::kReadyLine);
    std::fflush(stdout);
    return server.run();
}
