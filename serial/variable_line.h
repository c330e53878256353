#pragma once

#include <string>

// One line of the monitored-variable list as its columns show it. The texts
// are kept as shown because the scheme in the settings file stores them so,
// and a hand-edited file may hold texts that are no valid type or radix.
struct VariableLine {
    std::string caption; // the variable's number in decimal
    bool checked = true; // decoded from received frames
    std::string name;
    std::string value;
    std::string type;       // a name of typeList
    std::string offset;     // hexadecimal, at least four digits
    std::string maskLength; // hexadecimal mask for BitMask, decimal length otherwise
    std::string radix;      // a name of radixList

    bool operator==(const VariableLine&) const = default;
};
