#pragma once

#include "app/app_state.h"
#include "app/dialogs.h"
#include "app/ini_file.h"

#include <QString>

// The five-panel status bar as the tools see it.
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    // Replaces the text of panel `index` (0 to 4).
    virtual void setStatusPanel(int index, const QString& text) = 0;
};

// What a page is given to reach the rest of the program. Pages never call
// each other; they meet only here.
struct Services {
    Dialogs& dialogs;
    AppState& state;
    StatusPanels& status;

    // Opened afresh on every use, like every access to the settings file.
    IniFile settings() const { return IniFile(state.settingsPath); }
};
