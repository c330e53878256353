// Builds the main window offscreen with a fresh settings file and writes one
// PNG per page (named after the page) into the folders zh/ and en/ of the
// folder given as argument, once in each interface language.

#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/port_tables.h"
#include "app/translation.h"
#include "app/zantrel_application.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class DemoPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override {
        return {{"/dev/ttyUSB0", "ttyUSB0"}, {"/dev/ttyS0", "ttyS0"}, {"/dev/ttyACM0", "ttyACM0"}};
    }
    std::vector<PortInfo> parallelPorts() const override { return {{"/dev/parport0", "parport0"}}; }
};

// Nobody answers: a message is printed and taken as its first button, file
// and input dialogs are cancelled.
class NoDialogs : public Dialogs {
public:
    MsgResult message(const QString& text, const QString& title, MsgIcon,
                      MsgButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return (buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel) ? MsgResult::Ok
                                                                              : MsgResult::Yes;
    }
    std::optional<QString> openFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileRequest&) override { return std::nullopt; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ZantrelApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    NoDialogs dialogs;
    DemoPorts ports;
    int failures = 0;
    // Chinese first: it needs no catalogue, and English is installed on top.
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        const QString problem = installTranslation(app, language);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 1;
        }
        const QDir dir(QDir(outDir).filePath(QString::fromLatin1(languageCode(language))));
        if (!QDir().mkpath(dir.path())) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
            return 1;
        }
        QTemporaryDir settingsDir;
        MainWindowOptions options;
        options.settingsPath = settingsDir.filePath(QStringLiteral("zantrel.INI")).toStdString();
        options.dialogs = &dialogs;
        options.ports = &ports;
        options.language = language;
        TfrmMain window(options);
        window.show();
        QCoreApplication::processEvents();

        for (int i = 0; i < window.pcToolSet->count(); ++i) {
            window.pcToolSet->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QString name = window.pcToolSet->widget(i)->objectName();
            const QString file = dir.filePath(name + QStringLiteral(".png"));
            if (!window.grab().save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
