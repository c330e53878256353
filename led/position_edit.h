#pragma once

#include <QLineEdit>

// A segment's position edit: a click selects the whole text, and so does
// taking the focus, so that typing replaces the old position.
class PositionEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
