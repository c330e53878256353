// zantrel-portmond: the port monitor's capture agent, the one privileged part.
// Its standard input and output are one end of a socket pair that the client
// made; it serves that client only and ends when the client closes it.
//
// Usage: pkexec zantrel-portmond <&socket >&socket
//
// The client must be the user pkexec names (PKEXEC_UID), or without pkexec
// the agent's own user. Once the BPF programs are attached the agent becomes
// that user, keeping only the capabilities the capture needs.

#include "portmon/agent/bpf_source.h"
#include "portmon/agent/capture_server.h"
#include "portmon/agent/privileges.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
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

// Said to the client when there is one, and on standard error.
int refuse(int code, int error, const std::string& reason) {
    std::fprintf(stderr, "zantrel-portmond: %s\n", reason.c_str());
    portmon::sendRefusal(STDIN_FILENO, error, reason);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    (void)argv;
    if (argc > 1) {
        std::fprintf(stderr, "usage: pkexec zantrel-portmond <&socket >&socket\n");
        return 2;
    }
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "zantrel-portmond: standard input is not the client's socket\n");
        return 2;
    }
    uid_t expected = getuid();
    if (const char* pkexecUid = std::getenv("PKEXEC_UID")) {
        if (!parseUid(pkexecUid, expected))
            return refuse(2, EINVAL, "bad PKEXEC_UID");
    }
    portmon::PeerCredentials client;
    std::string error;
    if (!portmon::peerCredentials(STDIN_FILENO, client, error))
        return refuse(2, EPROTO, error);
    if (client.uid != expected)
        return refuse(2, EACCES, "not permitted: the client is another user than the caller");

    auto source = portmon::BpfSource::load(error);
    if (!source)
        return refuse(3, ENODEV, error);
    error = portmon::dropPrivileges(client);
    if (!error.empty())
        return refuse(4, EPERM, error);

    portmon::CaptureServer server(*source, STDIN_FILENO, client.uid);
    return server.run();
}
