#pragma once

#include <QFont>
#include <QString>

#include <exception>
#include <utility>

class Dialogs;
class QPlainTextEdit;

// Shared by every tool page.

// The fixed-pitch font of generated code and dumps (CJK glyphs included, for
// help texts), at the window's pixel size.
QFont fixedPitchFont();

// Copies the whole text of `memo` to the clipboard; the user's view of the
// memo stays where it was and the caret goes back to the start.
void copyMemoToClipboard(QPlainTextEdit* memo);

// The general message for input that could not be used: "程序产生异常！请检查
// 输入数据的合理性！", titled "错误".
void showBadInputMessage(Dialogs& dialogs);

// A failed file or system operation: the path and the system's reason, titled
// "错误", error icon.
void showFileError(Dialogs& dialogs, const QString& path, const QString& reason);

// Runs a handler body that may use typed numbers unchecked. A conversion
// failure (or another std::exception from the logic) ends the handler with the
// general message instead of travelling through the event loop.
template <class Body> void runHandler(Dialogs& dialogs, Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const std::exception&) {
        showBadInputMessage(dialogs);
    }
}

class StatusPanels;

// A page's show step: panel 0 the title, panels 1 to 3 as given (one blank
// each unless said otherwise).
void showPagePanels(StatusPanels& status, const QString& title,
                    const QString& panel1 = QStringLiteral(" "),
                    const QString& panel2 = QStringLiteral(" "),
                    const QString& panel3 = QStringLiteral(" "));
