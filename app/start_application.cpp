#include "app/start_application.h"

#include "app/ini_file.h"
#include "app/main_window.h"
#include "app/qt_dialogs.h"
#include "app/zantrel_application.h"

int startApplication(int argc, char** argv) {
    ZantrelApplication app(argc, argv);
    QtDialogs dialogs;
    try {
        MainWindowOptions options;
        options.settingsPath =
            settingsPathFor(QCoreApplication::applicationFilePath().toStdString());
        options.dialogs = &dialogs;
        TfrmMain window(options);
        dialogs.setParent(&window);
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        dialogs.setParent(nullptr);
        dialogs.message(QString::fromUtf8(e.what()), QStringLiteral("Zantrel"), MsgIcon::Error);
        return 1;
    }
}
