/*
 * Guards, chooses and stores the master and slave command sets. Slave commands become keys of the
 * settings file, so each one is checked for text the file cannot hold and for a clash with another
 * command that differs only in letter case. Master commands are stepped through cyclically, and
 * only checked entries are chosen. Slave rows are matched against the bytes received so far.
 * Saving writes both sets in one batch of changes. Reading rebuilds the master list by index and
 * returns the slave section's pairs as rows.
 */
#include "serial/command_sets.h"

#include "app/ascii.h"
#include "serial/frame_decoder.h"

#include <algorithm>
#include <unordered_map>

namespace {

const std::string kMasterCount = "Master Command Count";
const std::string kMasterList = "Master Command List";
const std::string kSlaveCount = "Slaver Command Count";
const std::string kSlaveList = "Slaver Command List";
const std::string kCount = "Count";

std::string inQuotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

} // namespace

std::optional<std::string> slaveCommandProblem(const std::vector<SlaveAnswerRow>& rows,
                                               size_t index) {
    // at() throws std::out_of_range for an index past the end. An empty command is accepted here.
    const std::string& command = rows.at(index).command;
    if (command.empty())
        return std::nullopt;
    // A changed length after trimBlanks means the command begins or ends with a blank.
    if (command.find_first_of("=\r\n") != std::string::npos || command.front() == ';' ||
        command.front() == '[' || trimBlanks(command).size() != command.size())
        return "Command " + inQuotes(command) +
               " cannot be kept in the settings file: commands may not contain \"=\" or a "
               "line break, start with \";\" or \"[\", nor begin or end with a blank.";
    // Rows spelled exactly alike are skipped here; saving merges them. The message names the
    // lower-indexed row first, so checking either row of the pair yields the same text.
    for (size_t i = 0; i < rows.size(); ++i)
        if (i != index && rows[i].command != command && equalsIgnoreCase(rows[i].command, command))
            return "Commands " + inQuotes(rows[std::min(i, index)].command) + " and " +
                   inQuotes(rows[std::max(i, index)].command) +
                   " would share one key of the settings file, which ignores letter case; "
                   "change one of them.";
    return std::nullopt;
}

// Gives the problem of the lowest-indexed failing row.
std::optional<std::string> slaveCommandsProblem(const std::vector<SlaveAnswerRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (auto problem = slaveCommandProblem(rows, i))
            return problem;
    return std::nullopt;
}

std::optional<size_t> nextMasterCommand(const std::vector<bool>& checked,
                                        std::optional<size_t> selected) {
    // With no checked entry there is nothing to pick. This check also stops the do-while from
    // looping forever, and an empty vector never reaches the modulo by zero.
    if (std::find(checked.begin(), checked.end(), true) == checked.end())
        return std::nullopt;
    // The search starts after the selected entry. For checked {T,F,T} and selected 2, at wraps to
    // 0 and returns 0. With no valid selection, at starts at 0, so the first step looks at 1 and
    // returns 2; entry 0 is reached only after wrapping.
    size_t at = selected && *selected < checked.size() ? *selected : 0;
    do {
        at = (at + 1) % checked.size();
    } while (!checked[at]);
    return at;
}

std::optional<size_t> findSlaveAnswer(std::span<const uint8_t> collected,
                                      const std::vector<SlaveAnswerRow>& rows, bool binarySending,
                                      const HexTextConverter& convert) {
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string command = rows[i].command;
        // Empty rows, rows over kMaxCommandLength and, in binary mode, rows that convert rejects
        // are skipped.
        if (command.empty() || command.size() > kMaxCommandLength)
            continue;
        if (binarySending && !convert(command))
            continue;
        const std::span bytes(reinterpret_cast<const uint8_t*>(command.data()), command.size());
        // The lowest-indexed row whose bytes occur in the data wins, even when a later row also
        // matches.
        if (findBytes(collected, bytes))
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> SlaveResponder::answerOnIdle(std::span<const uint8_t> collected,
                                                   const std::vector<SlaveAnswerRow>& rows,
                                                   bool binarySending,
                                                   const HexTextConverter& convert) {
    // After one answer, later calls on the same responder return nothing. Empty data never
    // matches.
    if (m_answered || collected.empty())
        return std::nullopt;
    const auto row = findSlaveAnswer(collected, rows, binarySending, convert);
    if (row)
        m_answered = true;
    return row;
}

void saveCommandSets(IniFile& ini, const std::vector<std::string>& masterCommands,
                     const std::vector<SlaveAnswerRow>& slaveRows) {
    // One write for the whole save: both sets are in the file, or neither.
    IniChanges changes;
    // An empty set writes nothing, so the file keeps what it already held for it.
    if (!masterCommands.empty()) {
        changes.writeString(kMasterCount, kCount, std::to_string(masterCommands.size()));
        for (size_t i = 0; i < masterCommands.size(); ++i)
            changes.writeString(kMasterList, std::to_string(i), masterCommands[i]);
    }
    if (!slaveRows.empty()) {
        changes.writeString(kSlaveCount, kCount, std::to_string(slaveRows.size()));
        std::vector<std::pair<std::string, std::string>> pairs;
        // Commands that are equal ignoring case and surrounding blanks share one key: the first
        // spelling stays and the last answer wins. For example, "AT"→"OK" followed by "at "→"ERR"
        // saves AT=ERR, while the count still says 2.
        for (const auto& row : slaveRows) {
            const auto same = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) {
                return equalsIgnoreCase(trimBlanks(pair.first), trimBlanks(row.command));
            });
            if (same != pairs.end())
                same->second = row.answer;
            else
                pairs.emplace_back(row.command, row.answer);
        }
        changes.replaceSection(kSlaveList, pairs);
    }
    ini.apply(changes);
}

std::vector<std::string> readMasterCommands(const IniFile& ini) {
    // A missing count reads as 0, giving an empty list.
    const int32_t count = ini.readInteger(kMasterCount, kCount, 0);
    // One read of the section instead of one file read per key.
    std::unordered_map<std::string, std::string> byKey;
    for (auto& [key, value] : ini.readSectionPairs(kMasterList))
        byKey.try_emplace(std::string(trimBlanks(key)), std::move(value));
    std::vector<std::string> commands;
    for (int32_t i = 0; i < count; ++i) {
        const auto it = byKey.find(std::to_string(i));
        // A missing index yields an empty command, so the list still has count entries: count 3
        // with keys 0 and 2 gives {a, "", c}.
        commands.push_back(it != byKey.end() ? it->second : std::string());
    }
    return commands;
}

std::optional<std::vector<SlaveAnswerRow>> readSlaveAnswers(const IniFile& ini) {
    // A zero or missing count gives nullopt rather than an empty list. Otherwise every pair of the
    // section becomes a row, whatever the count says.
    if (ini.readInteger(kSlaveCount, kCount, 0) <= 0)
        return std::nullopt;
    std::vector<SlaveAnswerRow> rows;
    for (auto& [key, value] : ini.readSectionPairs(kSlaveList))
        rows.push_back({std::move(key), std::move(value)});
    return rows;
}
