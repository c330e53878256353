/*
 * Holds what the subcommands share: messages on standard error with their exit status, the option
 * lists common to several commands, and ResultTarget. A command builds a ResultTarget from its
 * parsed options. It first asks it to refuse an output that is also an input, before doing any
 * work, and at the end asks it to write the complete result.
 */
#include "cli/command.h"

#include "app/text_to_int.h"
#include "hexedit/text_grid.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

int fail(const std::string& command, const std::string& message, int status) {
    std::fprintf(stderr, "zantrel-cli %s: %s\n", command.c_str(), message.c_str());
    return status;
}

// Always returns status 2, so callers can return it directly.
int usage(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "zantrel-cli %s: %s\nTry 'zantrel-cli %s --help'.\n", command.c_str(),
                 message.c_str(), command.c_str());
    return kExitUsage;
}

void warn(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "zantrel-cli %s: warning: %s\n", command.c_str(), message.c_str());
}

// A failure without its own reason is reported as "cannot be read".
std::string fileMessage(const std::string& path, const FileFailure& failure) {
    if (failure.problem == FileProblem::NotRegular)
        return path + ": not a regular file (a device, pipe or folder)";
    return path + ": " + (failure.reason.empty() ? std::string("cannot be read") : failure.reason);
}

std::vector<OptionInfo> outputOptions() {
    return {
        {"output", 'o', "FILE", "write the result to FILE instead of standard output"},
        {"force", 0, "", "allow FILE to be one of the input files"},
    };
}

std::vector<OptionInfo> codeOptions() {
    return {
        {"asm", 0, "", "assembler instead of C"},
        {"data-define", 0, "WORD", "assembler data-define word (default DB)"},
        {"marker", 0, "TEXT", "assembler hex marker (default H)"},
        {"prefix", 0, "", "hex marker before the digits (default: after them)"},
    };
}

// When the options are not given, the defaults are DB, H and the marker after the digits.
CodeOutputOptions codeOutputOptions(const ParsedArgs& args, bool trim) {
    CodeOutputOptions options;
    options.language = args.has("asm") ? CodeLanguage::Assembler : CodeLanguage::C;
    options.dataDefine = args.value("data-define", "DB");
    options.hexMarker = args.value("marker", "H");
    if (trim) {
        options.dataDefine = std::string(trimCell(options.dataDefine));
        options.hexMarker = std::string(trimCell(options.hexMarker));
    }
    options.markerPlace = args.has("prefix") ? MarkerPlace::Prefix : MarkerPlace::Postfix;
    return options;
}

ResultTarget::ResultTarget(std::string command, const ParsedArgs& args)
    : m_command(std::move(command)), m_path(args.value("output", "")), m_force(args.has("force")) {
    // An output of "-" means standard output, the same as giving no -o.
    if (m_path == "-")
        m_path.clear();
}

std::optional<int> ResultTarget::refuseInputs(const std::vector<std::string>& inputs) const {
    // There is nothing to check when writing to standard output or when --force was given.
    // Otherwise the first input that is the same file as the output refuses the run.
    if (m_path.empty() || m_force)
        return std::nullopt;
    for (const std::string& input : inputs)
        if (sameFile(input, m_path))
            return usage(m_command, m_path + ": is an input file; --force writes over it");
    return std::nullopt;
}

bool writeStdout(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take only part of the bytes, so the loop continues from where it stopped. An
        // interrupted call is retried; any other error returns false with errno still set.
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int ResultTarget::write(std::string_view bytes) const {
    if (m_path.empty()) {
        if (!writeStdout(bytes))
            return fail(m_command, "standard output: " + systemReason(errno));
        return kExitOk;
    }
    // The file is written in one call, and a failure reason becomes the message, with status 1.
    const FileFailure failure = writeWholeFile(
        m_path,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (failure)
        return fail(m_command, m_path + ": " + failure.reason);
    return kExitOk;
}

int ResultTarget::write(std::span<const uint8_t> bytes) const {
    // Views the same bytes as characters so both overloads share one path.
    return write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
