#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace portmon {

// The credentials of the process at the other end of a Unix socket: its uid,
// gid and supplementary groups as they were when it made the socket.
struct PeerCredentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};
bool peerCredentials(int fd, PeerCredentials& peer, std::string& error);

// Becomes the client once capture is set up: its uid, gid and groups, so that
// every path the client names is looked at with the client's rights, keeping
// of root's powers only CAP_BPF and CAP_PERFMON (to change the watched
// devices and read the events), with no way to gain more (no new
// privileges) and no way for the client to look inside (not dumpable). An
// error text, or empty.
std::string dropPrivileges(const PeerCredentials& client);

} // namespace portmon
