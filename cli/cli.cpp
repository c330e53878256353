/*
 * Dispatches one command line. A missing command prints the overview on standard error with status
 * 2, while help and version requests print to standard output. Any other first argument is looked
 * up by name among commands(), the rest is parsed against that command's options, and --help is
 * answered from its CommandInfo. Otherwise the command's run function gives the exit status.
 */
#include "cli/cli.h"

#include "cli/command.h"

#include <cstdio>
#include <variant>

#ifndef ZANTREL_VERSION
#define ZANTREL_VERSION "unknown"
#endif

const std::vector<Command>& commands() {
    // Built on the first call and kept for the rest of the program. The groups are joined in the
    // order listed, which is the order of the overview.
    static const std::vector<Command> all = [] {
        std::vector<Command> list;
        for (auto group : {calcCommands(), ledCommands(), hexbinCommands(), patchCommands()})
            for (auto& command : group)
                list.push_back(std::move(command));
        return list;
    }();
    return all;
}

namespace {

std::string overview() {
    std::string text = "Usage: zantrel-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
                       "The tools of the Zantrel window for build scripts: the same logic, the "
                       "same bytes.\n\nCommands:\n";
    // Names are padded to 12 columns so the summaries line up.
    for (const Command& c : commands())
        text +=
            "  " + c.info.name + std::string(12 - c.info.name.size(), ' ') + c.info.summary + "\n";
    text += "\n'zantrel-cli COMMAND --help' shows a command's options.\n"
            "Exit status: 0 done, 1 failed, 2 bad command line.\n";
    return text;
}

} // namespace

int runCli(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fputs(overview().c_str(), stderr);
        return kExitUsage;
    }
    const std::string& name = args[0];
    if (name == "-h" || name == "--help" || name == "help") {
        writeStdout(overview());
        return kExitOk;
    }
    if (name == "-v" || name == "--version") {
        writeStdout("zantrel-cli " ZANTREL_VERSION "\n");
        return kExitOk;
    }
    for (const Command& command : commands()) {
        if (command.info.name != name)
            continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        auto parsed = parseArguments(command.info, rest);
        if (auto* error = std::get_if<std::string>(&parsed))
            return usage(name, *error);
        const ParsedArgs& parsedArgs = std::get<ParsedArgs>(parsed);
        // --help is checked only after parsing, so a bad option next to it still ends in a usage
        // error.
        if (parsedArgs.has("help")) {
            writeStdout(helpText(command.info));
            return kExitOk;
        }
        // An exception from the command becomes its message, with status 1.
        try {
            return command.run(parsedArgs);
        } catch (const std::exception& e) {
            return fail(name, e.what());
        }
    }
    std::fprintf(stderr, "zantrel-cli: unknown command '%s'\nTry 'zantrel-cli --help'.\n",
                 name.c_str());
    return kExitUsage;
}
