/*
 * Helpers the tool pages share: the code font, copying a memo to the clipboard, the two error
 * messages, and the four status panels of a page's show step.
 */
#include "app/page_support.h"

#include "app/dialogs.h"
#include "app/services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

QFont fixedPitchFont() {
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setStyleHint(QFont::Monospace);
    // pixelSize() is -1 when the application font is sized in points, so 12 pixels is used then.
    const int size = QApplication::font().pixelSize();
    font.setPixelSize(size > 0 ? size : 12);
    return font;
}

void copyMemoToClipboard(QPlainTextEdit* memo) {
    // Selecting all moves the caret to the end and scrolls there.
    const int top = memo->verticalScrollBar()->value();
    const int left = memo->horizontalScrollBar()->value();
    memo->selectAll();
    memo->copy();
    QTextCursor cursor = memo->textCursor();
    // Moving the caret to the start may scroll, so the saved scroll positions are set back only
    // after it.
    cursor.movePosition(QTextCursor::Start);
    memo->setTextCursor(cursor);
    memo->verticalScrollBar()->setValue(top);
    memo->horizontalScrollBar()->setValue(left);
}

void showBadInputMessage(Dialogs& dialogs) {
    dialogs.message(
        QCoreApplication::translate("Zantrel", "程序产生异常！请检查输入数据的合理性！"),
        QCoreApplication::translate("Zantrel", "错误"), MsgIcon::Error);
}

void showFileError(Dialogs& dialogs, const QString& path, const QString& reason) {
    dialogs.message(path + QStringLiteral("\n") + reason,
                    QCoreApplication::translate("Zantrel", "错误"), MsgIcon::Error);
}

void showPagePanels(StatusPanels& status, const QString& title, const QString& panel1,
                    const QString& panel2, const QString& panel3) {
    // Only panels 0 to 3 are set; panel 4, which holds the clock, is left as it is.
    status.setStatusPanel(0, title);
    status.setStatusPanel(1, panel1);
    status.setStatusPanel(2, panel2);
    status.setStatusPanel(3, panel3);
}
