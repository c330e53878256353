/*
 * Runs the program from process start to the end of the event loop. Arguments are parsed twice:
 * once on the raw argv, so help and version need no display, then again after the application
 * object has taken out its own options. It then picks the settings file, reads the stored
 * language, installs that language's translation, builds the main window with the dialogs parented
 * to it and runs the loop. A std::exception thrown during set-up or from the loop reaching here is
 * shown in a parentless message box and gives exit code 1.
 */
#include "app/start_application.h"

#include "app/command_line.h"
#include "app/ini_file.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/settings_location.h"
#include "app/translation.h"
#include "app/zantrel_application.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStandardPaths>

#include <cstdio>

namespace {

// Each argument is decoded with the local 8-bit encoding, as the process received it.
QStringList rawArguments(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

// Writes the text in the local encoding and flushes at once, so the output appears before the
// process returns.
void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int startApplication(int argc, char** argv) {
    const QString version = QStringLiteral(ZANTREL_VERSION);
    // Help and version are answered before any window system is needed, so
    // they work over ssh and in scripts.
    const CommandLine early = parseCommandLine(rawArguments(argc, argv), version);
    if (early.action == CommandLine::Action::ShowHelp ||
        early.action == CommandLine::Action::ShowVersion) {
        print(stdout, early.output);
        return 0;
    }

    ZantrelApplication app(argc, argv);
    app.setApplicationVersion(version);
    // The application object took its own options (-platform, ...) out.
    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments(), version);
    if (commandLine.action == CommandLine::Action::Fail) {
        print(stderr, commandLine.output);
        return commandLine.exitCode;
    }

    QtDialogs dialogs;
    try {
        MainWindowOptions options;
        // The settings path is settled first because the stored language is read from that file
        // below.
        options.settingsPath =
            chooseSettingsLocation(
                commandLine.settingsPath.toStdString(),
                QCoreApplication::applicationFilePath().toStdString(),
                QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString(),
                realSettingsFileSystem())
                .path;
        options.startPage = commandLine.startPage;
        // The language is chosen before the first window exists: a page's
        // texts are set when it is built.
        const std::optional<UiLanguage> stored = languageFromCode(
            IniFile(options.settingsPath).readString(kLanguageSection, kLanguageKey));
        const UiLanguage language =
            chooseLanguage(commandLine.language, stored, QLocale::system().name().toStdString());
        // A catalogue that fails to load is reported on stderr but does not stop start-up; no
        // translator is then installed.
        const QString problem = installTranslation(app, language);
        if (!problem.isEmpty())
            print(stderr, QStringLiteral("zantrel: %1\n").arg(problem));
        options.language = language;
        options.dialogs = &dialogs;
        TfrmMain window(options);
        // The window must exist before it can become the dialogs' parent; dialogs is declared
        // before the try block, so it outlives the window.
        dialogs.setParent(&window);
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        // By the time the catch runs, the window, if it was built, has gone out of scope, so the
        // box is shown without a parent.
        dialogs.setParent(nullptr);
        dialogs.message(QString::fromUtf8(e.what()), QStringLiteral("Zantrel"), MsgIcon::Error);
        return 1;
    }
}
