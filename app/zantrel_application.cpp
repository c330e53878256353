#include "app/zantrel_application.h"

#include "app/dialogs.h"
#include "app/qt_dialogs.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>

ZantrelApplication::ZantrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Also the name of the per-user settings folder (~/.config/zantrel).
    setApplicationName(QStringLiteral("zantrel"));
    setOrganizationName(QString());
    // Lets the desktop match the window to zantrel.desktop and its icon.
    setDesktopFileName(QStringLiteral("zantrel"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("zantrel")));
    // The interface is mostly Chinese; prefer a CJK font that every page was
    // laid out with, at the small size the fixed-size window expects.
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(cjk))
        font.setFamily(cjk);
    font.setPixelSize(12);
    setFont(font);
}

ZantrelApplication* ZantrelApplication::instance() {
    return qobject_cast<ZantrelApplication*>(QCoreApplication::instance());
}

bool ZantrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        onAppException(e);
    }
    return false;
}

void ZantrelApplication::onAppException(const std::exception& e) {
    if (m_exceptionDialogs) {
        m_exceptionDialogs->message(tr("程序产生异常！请检查输入数据的合理性！"), tr("错误"),
                                    MsgIcon::Error);
        return;
    }
    QtDialogs fallback;
    fallback.message(QString::fromUtf8(e.what()), QStringLiteral("Zantrel"), MsgIcon::Error);
}
