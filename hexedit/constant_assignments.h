#pragma once

#include "hexedit/constant_list.h"
#include "hexedit/text_grid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// New values for named constants, given outside the editor (a build script's
// command line or a values file), put into the editor's display grid the way
// the user types them: one byte a cell, each value converted as typed
// (decimal, or hexadecimal after a prefix) and its low 8 bits stored by the
// apply step.

struct ConstantAssignment {
    std::string name;
    // The element the first value goes to: 0 for "NAME=...", k for
    // "NAME[k]=..."; further values go to the elements after it.
    size_t firstElement = 0;
    bool indexed = false;
    std::vector<std::string> values;
    // Where it came from, for messages: 1-based line of a values file, 0 for
    // the command line.
    size_t line = 0;
    friend bool operator==(const ConstantAssignment&, const ConstantAssignment&) = default;
};

// "NAME=V", "NAME=V0,V1,..." or "NAME[k]=V,...": blanks around the name, the
// index and each value are dropped. Nullopt with `error` set when the text
// has no "=", no name, a bad index, an empty value or a value that does not
// convert.
std::optional<ConstantAssignment> parseConstantAssignment(std::string_view text,
                                                          std::string* error = nullptr);

// A values file: one assignment a line; blank lines and lines whose first
// character past the blanks is '#' or ';' are skipped. Lines end at LF, a CR
// before it is dropped. The first bad line stops the reading.
struct AssignmentText {
    std::vector<ConstantAssignment> assignments;
    size_t badLine = 0; // 1-based, 0 when every line was read
    std::string error;
};
AssignmentText parseAssignmentText(std::string_view text);

// Puts the values into the value cells of a grid that FetchConstants built
// from `list`. Refused, with nothing changed, when a name is not in the list,
// a constant is shown as missing ("--": it does not fit in the ROM), or the
// values run past the constant's last byte.
struct AssignOutcome {
    enum Kind { Assigned, UnknownName, OutsideRom, TooManyValues };
    Kind kind = Assigned;
    size_t assignment = 0; // which one was refused
    std::string message;
    bool assigned() const { return kind == Assigned; }
};
AssignOutcome assignConstantValues(const ConstantList& list, TextGrid& grid,
                                   const std::vector<ConstantAssignment>& assignments);
