#pragma once

#include "app/code_output.h"
#include "cli/arguments.h"
#include "hexbin/file_io.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What every subcommand shares: its info, how it reports, where its result goes.

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Command {
    CommandInfo info;
    std::function<int(const ParsedArgs&)> run;
};

// Every subcommand, in the order "zantrel-cli --help" lists them.
const std::vector<Command>& commands();

// Each group's subcommands, for commands().
std::vector<Command> calcCommands();
std::vector<Command> ledCommands();
std::vector<Command> hexbinCommands();
std::vector<Command> patchCommands();

// "zantrel-cli NAME: message" on standard error; returns the status given.
int fail(const std::string& command, const std::string& message, int status = kExitFailure);
// The same for a bad command line, with a pointer to --help.
int usage(const std::string& command, const std::string& message);
// A note on standard error that does not change the outcome.
void warn(const std::string& command, const std::string& message);

// "PATH: reason" for a file that could not be read or written.
std::string fileMessage(const std::string& path, const FileFailure& failure);

// The options shared by the commands that write a result.
std::vector<OptionInfo> outputOptions();
// The options of generated C or assembler text.
std::vector<OptionInfo> codeOptions();
// The code options as given; `trim` drops the blanks around the data-define
// word and the marker, as the pages whose edits are trimmed do.
CodeOutputOptions codeOutputOptions(const ParsedArgs& args, bool trim);

// Where a command's result goes: standard output, or the file of -o, which
// is written beside itself and renamed over the old one only when complete.
class ResultTarget {
public:
    ResultTarget(std::string command, const ParsedArgs& args);

    // Refuses (status 2) an output file that is one of the inputs, unless
    // --force was given. Checked before any work.
    std::optional<int> refuseInputs(const std::vector<std::string>& inputs) const;
    // Writes the whole result; returns the exit status.
    int write(std::string_view bytes) const;
    int write(std::span<const uint8_t> bytes) const;
    bool toStdout() const { return m_path.empty(); }

private:
    std::string m_command;
    std::string m_path;
    bool m_force = false;
};

// Writes to standard output in full; false with errno set on failure.
bool writeStdout(std::string_view bytes);
