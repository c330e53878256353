/*
 * Selects all the text after the base class has handled a focus-in or a mouse release.
 */
#include "led/position_edit.h"

#include <QFocusEvent>
#include <QMouseEvent>

void PositionEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    selectAll();
}

void PositionEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    selectAll();
}
