#pragma once

#include "app/lookup_list.h"
#include "app/port_tables.h"
#include "app/rom_image.h"

#include <cstdint>
#include <string>

// Application-wide state that lives from the main window's start-up to the
// end of its close sequence. Tools read and write it on the GUI thread only.
struct AppState {
    std::string settingsPath;
    int32_t RomSize = 0;
    RomBuffer RomImage;
    LookupList radixList;
    LookupList typeList;
    LookupList memoryList;
    // Kept for the port monitor, which once had two driver flavours; this
    // platform has one.
    bool isNTFamily = true;
    PortTables ports;
    int32_t memMapStart = 0;
    bool portOpen = false;
    std::string CurrentProject;
    std::string HexFileName;
};
