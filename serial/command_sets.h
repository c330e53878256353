#pragma once

#include "app/ini_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Master cycling: from the selected command (the first one when none is),
// the next checked one, wrapping after the last. nullopt when none is checked.
std::optional<size_t> nextMasterCommand(const std::vector<bool>& checked,
                                        std::optional<size_t> selected);

// One data row of the slave answer table.
struct SlaveAnswerRow {
    std::string command;
    std::string answer;
    bool operator==(const SlaveAnswerRow&) const = default;
};

// Commands longer than this are never matched.
constexpr size_t kMaxCommandLength = 256;

// Turns hexadecimal text into bytes in place; false when the text held
// anything but hexadecimal digits. The page passes the link's converter.
using HexTextConverter = std::function<bool(std::string& text)>;

// The first row whose command occurs in `collected`, rows with an empty or
// overlong command skipped. With binary sending each command is converted
// first, and a command that does not convert cleanly is skipped.
std::optional<size_t> findSlaveAnswer(std::span<const uint8_t> collected,
                                      const std::vector<SlaveAnswerRow>& rows, bool binarySending,
                                      const HexTextConverter& convert);

// The answer check of one quiet period. Idle events repeat while the line
// stays quiet, so a burst is answered once; the next received chunk makes the
// collection answerable again.
class SlaveResponder {
public:
    void chunkCollected() { m_answered = false; }
    // Row to answer at this idle event, if any.
    std::optional<size_t> answerOnIdle(std::span<const uint8_t> collected,
                                       const std::vector<SlaveAnswerRow>& rows, bool binarySending,
                                       const HexTextConverter& convert);

private:
    bool m_answered = false;
};

// Why the command of answer row `index` cannot be a key of the settings file
// (it would come back changed or not at all): it holds "=" or a line break,
// starts with ";" or "[", begins or ends with a blank or tab, or differs only
// in letter case from the command of another row. Empty commands are never
// saved and pass; rows spelled exactly alike collapse into one key on saving.
std::optional<std::string> slaveCommandProblem(const std::vector<SlaveAnswerRow>& rows,
                                               size_t index);
// The problem of the first row that has one.
std::optional<std::string> slaveCommandsProblem(const std::vector<SlaveAnswerRow>& rows);

// Saves both sets. An empty set writes nothing, so what was saved before
// stays. A non-empty answer table replaces the answer section with its rows
// (rows deleted in the table stay deleted); rows with the same command
// collapse into one key holding the last answer.
void saveCommandSets(IniFile& ini, const std::vector<std::string>& masterCommands,
                     const std::vector<SlaveAnswerRow>& slaveRows);

// The saved master commands, Count of them (missing keys read as empty).
std::vector<std::string> readMasterCommands(const IniFile& ini);
// The saved answer rows; nullopt when the saved count is not positive (the
// page then keeps its table as it is).
std::optional<std::vector<SlaveAnswerRow>> readSlaveAnswers(const IniFile& ini);
