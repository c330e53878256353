#pragma once

#include "app/lookup_list.h"
#include "app/rom_buffer.h"

#include <cstdint>
#include <string>

// What several tools share, living from the main window's start-up to the end
// of its close sequence. Tools read and write it on the GUI thread only; what
// only one tool uses belongs to that tool's page.
struct AppState {
    std::string settingsPath;
    // The ROM buffer of the two HEX editor pages, its size also bounding the
    // binary compare; released by the close sequence.
    int32_t RomSize = 0;
    RomBuffer RomImage;
    std::string HexFileName;
    std::string CurrentProject;
    // Lookup lists of the serial analysis and the HEX editor definitions.
    LookupList radixList;
    LookupList typeList;
    LookupList memoryList;
    // The serial terminal and its frame analysis.
    int32_t memMapStart = 0;
    bool portOpen = false;
};
