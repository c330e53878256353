/*
 * MainWindowTest builds TfrmMain on a settings file in its temporary folder, with scripted dialogs
 * and fake ports; showPage needs start() to have run first.
 */
#include "tests/support/main_window_fixture.h"

#include <QCoreApplication>

void MainWindowTest::TearDown() {
    if (window) {
        window->close();
        window.reset();
    }
}

TfrmMain& MainWindowTest::start() {
    MainWindowOptions options;
    options.settingsPath = settingsPath();
    options.dialogs = &dialogs;
    options.ports = &ports;
    window = std::make_unique<TfrmMain>(options);
    window->show();
    // Runs pending events so that start-up work finishes before the test uses the window.
    QCoreApplication::processEvents();
    return *window;
}

void MainWindowTest::writeSettings(const std::string& text) {
    writeFileBytes(settingsPath(), text);
}

void MainWindowTest::showPage(QWidget* page) {
    window->pcToolSet->setCurrentWidget(page);
    QCoreApplication::processEvents();
}
