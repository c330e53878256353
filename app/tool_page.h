#pragma once

#include <QString>

class QWidget;
class StatusPanels;

// The shape every tool page has. The main window holds its tools as a list of
// these and runs start-up, page changes, the clock tick and the close sequence
// as loops over that list, in tab order.
//
// A page is complete when constructed: grid headers, help texts and initial
// states are set by its constructor, so a page can be built and tested alone
// with a settings file and scripted dialogs.
class ToolPage {
public:
    virtual ~ToolPage() = default;

    // The page itself, to be added as a tab; its objectName is the page name.
    virtual QWidget* pageWidget() = 0;
    // The tab caption, as the user sees it.
    virtual QString tabCaption() const = 0;

    // Runs when the page comes to the front: sets status panels 0 to 3.
    virtual void showStatus(StatusPanels& status) = 0;

    // Start-up: restores what the page keeps in the settings file.
    virtual void restoreFromSettings() {}

    // Every tick of the main window's 500 ms clock.
    virtual void clockTick() {}

    // Close question: false keeps the window open (the user declined). Runs
    // for every page before any page's closeDown.
    virtual bool closeQuery() { return true; }
    // Close sequence: stop what runs, close open files, save what must be kept.
    virtual void closeDown() {}
};
