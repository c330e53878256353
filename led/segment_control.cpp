/*
 * Draws one clickable display segment in its state colour, clipped to an optional polygon outline,
 * and emits clicked when the left button is released inside it.
 */
#include "led/segment_control.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

SegmentControl::SegmentControl(const QString& name, const QString& caption, const QRect& geometry,
                               QWidget* parent)
    : QLabel(caption, parent), m_segment(name.mid(2)) {
    setObjectName(name);
    setGeometry(geometry);
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

void SegmentControl::setColor(const QColor& color) {
    m_color = color;
    update();
}

void SegmentControl::setOutline(const QPolygon& outline) {
    m_outline = outline;
    // The widget mask limits both painting and mouse hits to the polygon, so clicks on the
    // bounding box outside the bar are not received.
    setMask(QRegion(outline, Qt::OddEvenFill));
    update();
}

void SegmentControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    if (m_outline.isEmpty())
        p.drawRect(rect());
    else
        p.drawPolygon(m_outline, Qt::OddEvenFill);
    // The captions carry leading blanks that once pushed the letter down a
    // narrow bar; centring the letter does that job here.
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, text().trimmed());
}

void SegmentControl::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the control before release does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

QPolygon diagonalOutline(int w, int h, bool downToTheRight) {
    if (downToTheRight)
        return QPolygon({{0, 0}, {0, 10}, {w - 10, h}, {w, h}, {w, h - 10}, {10, 0}});
    return QPolygon({{0, h - 10}, {0, h}, {10, h}, {w, 10}, {w, 0}, {w - 10, 0}});
}
