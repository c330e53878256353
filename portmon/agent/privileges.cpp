#include "portmon/agent/privileges.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace portmon {
namespace {

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

bool peerCredentials(int fd, PeerCredentials& peer, std::string& error) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) {
        error = failure("the client's credentials (SO_PEERCRED)");
        return false;
    }
    peer.uid = cred.uid;
    peer.gid = cred.gid;
    peer.groups.assign(64, 0);
    length = static_cast<socklen_t>(peer.groups.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, peer.groups.data(), &length) != 0) {
        if (errno != ERANGE) {
            error = failure("the client's groups (SO_PEERGROUPS)");
            return false;
        }
        // length now says how much room they need.
        peer.groups.assign(length / sizeof(gid_t), 0);
        if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, peer.groups.data(), &length) != 0) {
            error = failure("the client's groups (SO_PEERGROUPS)");
            return false;
        }
    }
    peer.groups.resize(length / sizeof(gid_t));
    return true;
}

std::string dropPrivileges(const PeerCredentials& client) {
    // Capabilities survive the change of uid only when asked to.
    if (prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0)
        return failure("PR_SET_KEEPCAPS");
    if (setgroups(client.groups.size(), client.groups.data()) != 0)
        return failure("setgroups");
    if (setresgid(client.gid, client.gid, client.gid) != 0)
        return failure("setresgid");
    if (setresuid(client.uid, client.uid, client.uid) != 0)
        return failure("setresuid");
    cap_t caps = cap_init();
    if (!caps)
        return failure("cap_init");
    const cap_value_t kept[] = {CAP_BPF, CAP_PERFMON};
    const int n = sizeof kept / sizeof kept[0];
    const bool set = cap_set_flag(caps, CAP_PERMITTED, n, kept, CAP_SET) == 0 &&
                     cap_set_flag(caps, CAP_EFFECTIVE, n, kept, CAP_SET) == 0 &&
                     cap_set_proc(caps) == 0;
    const int error = errno;
    cap_free(caps);
    if (!set) {
        errno = error;
        return failure("keeping only CAP_BPF and CAP_PERFMON");
    }
    if (prctl(PR_SET_KEEPCAPS, 0, 0, 0, 0) != 0)
        return failure("PR_SET_KEEPCAPS");
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return failure("PR_SET_NO_NEW_PRIVS");
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return failure("PR_SET_DUMPABLE");
    return {};
}

} // namespace portmon
