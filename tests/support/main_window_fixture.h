#pragma once

#include "app/main_window.h"
#include "app/port_tables.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

// Ports that tests choose.
class FakePorts : public PortEnumerator {
public:
    std::vector<PortInfo> serial;
    std::vector<PortInfo> parallel;
    std::vector<PortInfo> serialPorts() const override { return serial; }
    std::vector<PortInfo> parallelPorts() const override { return parallel; }
};

// The main window on a settings file in a temporary folder, with scripted
// dialogs. Write `settingsText` before calling start() to begin from a given
// settings file; without it the window writes its default text.
class MainWindowTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Builds the window (running start-up) and shows it.
    TfrmMain& start();
    void writeSettings(const std::string& text);
    std::string settingsPath() const { return dir.file("zantrel.INI"); }

    // A control of the window by object name; fails the test when missing.
    template <class T> T* control(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << "no control " << name;
        return w;
    }

    // Brings a page to the front, as a click on its tab would.
    void showPage(QWidget* page);

    TempDir dir;
    ScriptedDialogs dialogs;
    FakePorts ports;
    std::unique_ptr<TfrmMain> window;
};
