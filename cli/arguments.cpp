/*
 * Turns a subcommand's argument list into option values and operands, and builds its help text,
 * both from the same CommandInfo option list. parseArguments fills a ParsedArgs through its friend
 * access and stops at the first error, returning that message instead. Every value is stored under
 * the option's long name, so a short form and a long form count as the same option.
 */
#include "cli/arguments.h"

#include <algorithm>

// A flag stores an empty string each time it is given, so for a flag that was given this returns
// an empty string, not nullopt.
std::optional<std::string> ParsedArgs::value(const std::string& name) const {
    const auto it = m_values.find(name);
    if (it == m_values.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

std::string ParsedArgs::value(const std::string& name, const std::string& fallback) const {
    return value(name).value_or(fallback);
}

std::vector<std::string> ParsedArgs::values(const std::string& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? std::vector<std::string>{} : it->second;
}

std::variant<ParsedArgs, std::string> parseArguments(const CommandInfo& info,
                                                     const std::vector<std::string>& args) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Empty text and a lone "-" are operands. After "--", every argument is an operand, even
        // one that starts with "-".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.m_operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionInfo* option = nullptr;
        std::optional<std::string> inlineValue;
        if (arg[1] == '-') {
            std::string name = arg.substr(2);
            if (const size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
            for (const OptionInfo& o : info.options)
                if (o.name == name)
                    option = &o;
        } else {
            // The loop does not stop at a match, so if two options share a letter the later one
            // wins. The rest of the argument, as in "-b10", is its value, so flags cannot be
            // bundled: "-ab" gives a takes-no-value error.
            for (const OptionInfo& o : info.options)
                if (o.shortName != 0 && o.shortName == arg[1])
                    option = &o;
            if (option && arg.size() > 2)
                inlineValue = arg.substr(2);
        }
        if (!option)
            return "unknown option " + arg;
        std::string value;
        if (option->metavar.empty()) {
            if (inlineValue)
                return "option --" + option->name + " takes no value";
        } else if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return "option --" + option->name + " needs a value (" + option->metavar + ")";
        }
        // Repeating a flag, or repeating the same value, is accepted. A second, different value
        // for a non-repeatable option, as in "-b 8 -b 10", is an error.
        auto& slot = parsed.m_values[option->name];
        if (!slot.empty() && !option->repeatable && !option->metavar.empty() &&
            slot.back() != value)
            return "option --" + option->name + " given twice";
        slot.push_back(value);
    }
    return parsed;
}

std::string helpText(const CommandInfo& info) {
    std::string text = "Usage: zantrel-cli " + info.name + " " + info.synopsis + "\n" +
                       info.summary + "\n\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    size_t width = 0;
    for (const OptionInfo& o : info.options) {
        std::string left = o.shortName ? std::string("-") + o.shortName + ", " : "    ";
        left += "--" + o.name;
        if (!o.metavar.empty())
            left += " " + o.metavar;
        // The left column is padded to the widest entry plus two blanks. If "-o, --output FILE"
        // (17 characters) is the widest, every help text starts in column 21.
        width = std::max(width, left.size());
        rows.emplace_back(std::move(left), o.help);
    }
    for (const auto& [left, help] : rows)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
    if (!info.details.empty())
        text += "\n" + info.details;
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    return text;
}
