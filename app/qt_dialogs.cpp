/*
 * Adapts the program's dialog requests to Qt widgets: message boxes, file pickers and a text
 * prompt, each run modally over the stored parent window. Two toQt overloads map the program's
 * icon and button enums onto QMessageBox values, and message maps the pressed button back.
 * openFile and saveFile share one file-dialog routine that differs only in its accept mode.
 */
#include "app/qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// None breaks out of the switch and ends as NoIcon; every other icon has a direct QMessageBox
// counterpart, with Error shown as Critical.
QMessageBox::Icon toQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok breaks out and yields a lone Ok button; the other choices are OR-ed sets of standard buttons.
QMessageBox::StandardButtons toQt(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

std::optional<QString> runFileDialog(QWidget* parent, const FileRequest& request,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    // Opening accepts only a file that exists; saving also accepts a name that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The program asks its own overwrite question where it wants one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    if (!request.defaultExt.isEmpty())
        dialog.setDefaultSuffix(request.defaultExt);
    // A relative name only preselects its file name in the dialog's default folder; an absolute
    // one also opens its folder, e.g. /tmp/a.hex opens /tmp with a.hex selected.
    if (!request.fileName.isEmpty()) {
        const QFileInfo info(request.fileName);
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    // A cancelled dialog, or one accepted with no selection, gives nullopt; otherwise the first
    // selected path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

MsgResult QtDialogs::message(const QString& text, const QString& title, MsgIcon icon,
                             MsgButtons buttons) {
    QMessageBox box(toQt(icon), title, text, toQt(buttons), m_parent);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return MsgResult::Cancel;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    default:
        // Closing a box with a Cancel button counts as Cancel; QMessageBox
        // reports that as the escape button, handled above.
        return MsgResult::Ok;
    }
}

std::optional<QString> QtDialogs::openFile(const FileRequest& request) {
    return runFileDialog(m_parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtDialogs::saveFile(const FileRequest& request) {
    return runFileDialog(m_parent, request, QFileDialog::AcceptSave);
}

std::optional<QString> QtDialogs::inputBox(const QString& title, const QString& prompt,
                                           const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // ok is false only when the user cancels, so an accepted empty text still returns a value,
    // distinct from nullopt.
    if (!ok)
        return std::nullopt;
    return text;
}
