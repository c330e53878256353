#pragma once

#include <string>
#include <vector>

// zantrel-cli: the tools of the window for build scripts. `args` are the
// arguments after the program name; the result is the exit status (0 done,
// 1 failed, 2 bad command line).
int runCli(const std::vector<std::string>& args);
