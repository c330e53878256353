#pragma once

#include <QString>

#include <optional>

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct FileRequest {
    QString title;
    QString filter;     // Qt filter text, e.g. "R-T data (*.dat);;All files (*)"
    QString defaultExt; // without dot; appended when the user types none
    QString fileName;   // suggested name or path
};

// Every message box, file dialog and input box of the program goes through
// this interface, so that tests can answer them and see what was shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                              MsgButtons buttons = MsgButtons::Ok) = 0;
    virtual std::optional<QString> openFile(const FileRequest& request) = 0;
    virtual std::optional<QString> saveFile(const FileRequest& request) = 0;
    // Nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString& title, const QString& prompt,
                                            const QString& initial) = 0;
};
