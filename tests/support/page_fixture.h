#pragma once

#include "app/app_state.h"
#include "app/services.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

// Status panels that remember what they were given.
class RecordedPanels : public StatusPanels {
public:
    void setStatusPanel(int index, const QString& text) override {
        texts.at(static_cast<size_t>(index)) = text;
    }
    std::array<QString, 5> texts;
};

// One page built alone, on a settings file in a temporary folder and scripted
// dialogs. Write `settingsText` with writeSettings() before makePage() to start
// from a given file.
template <class Page> class PageTest : public ::testing::Test {
protected:
    PageTest() { state.settingsPath = dir.file("zantrel.INI"); }
    void TearDown() override { page.reset(); }

    void writeSettings(const std::string& text) { writeFileBytes(state.settingsPath, text); }

    // Builds the page with the given constructor arguments after Services,
    // runs its restore step and shows it.
    template <class... Args> Page& makePage(Args&&... args) {
        page = std::make_unique<Page>(services, std::forward<Args>(args)...);
        page->restoreFromSettings();
        page->show();
        QCoreApplication::processEvents();
        return *page;
    }

    // A control of the page by object name; fails the test when missing.
    template <class T> T* control(const char* name) {
        T* w = page->template findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << "no control " << name;
        return w;
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    AppState state;
    RecordedPanels panels;
    Services services{dialogs, state, panels};
    std::unique_ptr<Page> page;
};
