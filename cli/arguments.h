#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The command line of one subcommand: options named in its info, in any
// order among the operands, "--" ending the options.

struct OptionInfo {
    std::string name;    // long name without "--"
    char shortName = 0;  // 0: none
    std::string metavar; // empty: a flag without a value
    std::string help;
    bool repeatable = false;
};

struct CommandInfo {
    std::string name;
    std::string synopsis; // after "zantrel-cli NAME "
    std::string summary;  // one line
    std::vector<OptionInfo> options;
    std::string details; // paragraphs after the options
};

class ParsedArgs {
public:
    bool has(const std::string& name) const { return m_values.count(name) > 0; }
    // The last value given, or nullopt.
    std::optional<std::string> value(const std::string& name) const;
    std::string value(const std::string& name, const std::string& fallback) const;
    // Every value given, in order.
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& operands() const { return m_operands; }

private:
    friend std::variant<ParsedArgs, std::string> parseArguments(const CommandInfo&,
                                                                const std::vector<std::string>&);
    std::map<std::string, std::vector<std::string>> m_values;
    std::vector<std::string> m_operands;
};

// The parsed arguments, or what is wrong with them. "-" alone is an operand.
std::variant<ParsedArgs, std::string> parseArguments(const CommandInfo& info,
                                                     const std::vector<std::string>& args);

// The text of "zantrel-cli NAME --help".
std::string helpText(const CommandInfo& info);
