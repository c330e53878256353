#pragma once

#include <string>
#include <vector>

// One run of the zantrel-cli program built beside the tests: its exit status
// and everything it wrote.
struct CliRun {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs zantrel-cli with `args` in the folder `workDir` (created by the
// caller), standard input empty.
CliRun runZantrelCli(const std::vector<std::string>& args, const std::string& workDir);
