/*
 * Declares the Qt-backed Dialogs implementation, which shows every box and picker over a parent
 * widget that may be set after construction.
 */
#pragma once

#include "app/dialogs.h"

#include <QPointer>
#include <QWidget>

// The real dialogs, parented to the main window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    MsgResult message(const QString& text, const QString& title, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok) override;
    std::optional<QString> openFile(const FileRequest& request) override;
    std::optional<QString> saveFile(const FileRequest& request) override;
    std::optional<QString> inputBox(const QString& title, const QString& prompt,
                                    const QString& initial) override;

private:
    // QPointer becomes null when the parent widget is destroyed, so later dialogs then open
    // without a parent.
    QPointer<QWidget> m_parent;
};
