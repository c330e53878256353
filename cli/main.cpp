#include "cli/cli.h"

#include <csignal>

int main(int argc, char** argv) {
    // A closed pipe is reported as a write error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    return runCli(std::vector<std::string>(argv + 1, argv + argc));
}
