#pragma once

#include "app/language.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

// The program's command line, read without any window so that --help and
// --version work without a display.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    QString settingsPath; // --settings FILE, empty when not given
    QString startPage;    // object name of the page to start on, empty for the default
    std::optional<UiLanguage> language; // --lang zh|en
    QString output;                     // help or version text (stdout), or the error (stderr)
    int exitCode = 0;                   // for ShowHelp, ShowVersion and Fail
};

// `arguments` includes the program name first, as QCoreApplication::arguments().
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

// A page's object name from its object name (RTCalc, tsCOMTest, ...) or its
// short alias (rt, serial, ...), ignoring case; nothing for an unknown name.
std::optional<QString> pageObjectName(const QString& name);

struct PageAlias {
    const char* alias;
    const char* objectName;
};
// Every page --page accepts, in tab order.
std::span<const PageAlias> pageAliases();
