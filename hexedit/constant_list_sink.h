#pragma once

#include "hexedit/definitions.h"

class TextGrid;

// How the settings page hands its definitions to the editor page's
// constants list ("添加到列表"), without either page knowing the other.
class ConstantListSink {
public:
    virtual ~ConstantListSink() = default;
    // Merges the grid's rows into the list and enables "读取变量"; returns the
    // first faulty row, whose message the caller shows.
    virtual DefinitionFault sendDefinitions(const TextGrid& grid) = 0;
};
