/*
 * Draws resistors with QPainter. resistorShape splits a rectangle into leads, two caps and a
 * middle, outline() joins the caps and middle into one path, and paintResistorBody draws the leads
 * and a shaded body from that shape. ResistorBody paints only the bare body with fixed lead and
 * cap sizes. ResistorPicture paints the same body, then adds clipped stripes, a caption and band
 * names placed alternately above and below.
 */
#include "calc/resistor_drawing.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// The top, fill and bottom colours are the stops of the vertical gradient in paintResistorBody;
// the rim colour outlines the body.
const QColor kBodyTop(205, 236, 255);
const QColor kBodyFill(135, 206, 250);
const QColor kBodyBottom(96, 165, 215);
const QColor kBodyRim(60, 110, 160);
const QColor kLead(150, 150, 150);
const QColor kLeaderLine(110, 110, 110);

} // namespace

QPainterPath ResistorShape::outline() const {
    QPainterPath path;
    // The corner radii are absolute and scaled to each cap, so a 24×28 cap gets radii of 10.8 and
    // 8.4.
    path.addRoundedRect(leftCap, leftCap.width() * 0.45, leftCap.height() * 0.3);
    path.addRoundedRect(rightCap, rightCap.width() * 0.45, rightCap.height() * 0.3);
    // The middle reaches into the caps so the union has no seam.
    path.addRect(middle.adjusted(-leftCap.width() / 2, 0, rightCap.width() / 2, 0));
    return path.simplified();
}

ResistorShape resistorShape(const QRectF& area, qreal leadLength, qreal capWidth) {
    ResistorShape s;
    s.area = area;
    const qreal capHeight = area.height();
    const qreal middleHeight = area.height() * 0.72;
    // Example: a 200×28 area at x 0, with leads of 26 and caps of 24, gives caps at x 26–50 and
    // 150–174. The middle is then 100 wide from x 50, 20.16 high and centred vertically.
    const qreal left = area.left() + leadLength;
    const qreal right = area.right() - leadLength;
    s.leftCap = QRectF(left, area.top(), capWidth, capHeight);
    s.rightCap = QRectF(right - capWidth, area.top(), capWidth, capHeight);
    s.middle = QRectF(left + capWidth, area.center().y() - middleHeight / 2,
                      right - left - 2 * capWidth, middleHeight);
    return s;
}

void paintResistorBody(QPainter& painter, const ResistorShape& shape) {
    // save() and restore() return the caller's pen, brush and render hints unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal y = shape.area.center().y();
    painter.setPen(QPen(kLead, 3, Qt::SolidLine, Qt::RoundCap));
    // The leads end at the cap centres, under the body drawn next, so no gap shows between a lead
    // and its cap.
    painter.drawLine(QPointF(shape.area.left() + 2, y), QPointF(shape.leftCap.center().x(), y));
    painter.drawLine(QPointF(shape.rightCap.center().x(), y), QPointF(shape.area.right() - 2, y));

    QLinearGradient shade(0, shape.area.top(), 0, shape.area.bottom());
    shade.setColorAt(0.0, kBodyTop);
    shade.setColorAt(0.45, kBodyFill);
    shade.setColorAt(1.0, kBodyBottom);
    painter.setPen(QPen(kBodyRim, 1.2));
    painter.setBrush(shade);
    painter.drawPath(shape.outline());
    painter.restore();
}

ResistorBody::ResistorBody(QWidget* parent) : QWidget(parent) {}

QRect ResistorBody::middle() const {
    // Uses the same lead and cap sizes as paintEvent, so stripes placed on this rectangle line up
    // with the painted middle.
    return resistorShape(QRectF(rect()), kLeadLength, kCapWidth).middle.toAlignedRect();
}

void ResistorBody::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintResistorBody(painter, resistorShape(QRectF(rect()), kLeadLength, kCapWidth));
}

ResistorPicture::ResistorPicture(std::vector<QColor> bands, QStringList bandNames, QString caption,
                                 QWidget* parent)
    : QWidget(parent), m_bands(std::move(bands)), m_bandNames(std::move(bandNames)),
      m_caption(std::move(caption)) {}

void ResistorPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int captionWidth =
        m_caption.isEmpty() ? 0 : metrics.horizontalAdvance(m_caption) + metrics.height() / 2;
    // Room for band names is kept above and below the body: the text height plus 6 pixels for the
    // leader line. The body itself is at most 28 high.
    const int nameHeight = m_bandNames.isEmpty() ? 0 : metrics.height() + 6;
    const qreal bodyHeight = std::min<qreal>(28, height() - 2 * nameHeight);
    const QRectF area(captionWidth, (height() - bodyHeight) / 2, width() - captionWidth,
                      bodyHeight);
    const ResistorShape shape = resistorShape(area, 22, 22);
    paintResistorBody(painter, shape);

    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(0, 0, captionWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_caption);
    }

    // The last band, the tolerance, stands apart from the others, as on real
    // parts.
    const int count = static_cast<int>(m_bands.size());
    const QRectF body = shape.outline().boundingRect();
    const qreal stripe = 7;
    std::vector<qreal> centres;
    for (int i = 0; i < count; ++i) {
        // Each band's centre is a fraction of the body's width. All bands but the last spread
        // evenly from 0.13 to 0.63, and the last sits at 0.86. Five bands give 0.13, 0.297, 0.463,
        // 0.63 and 0.86, and a single band lands at 0.86.
        const qreal fraction =
            i == count - 1 ? 0.86 : 0.13 + (count > 2 ? 0.5 * i / (count - 2) : 0.0);
        centres.push_back(body.left() + body.width() * fraction);
    }

    painter.save();
    // Clipping to the outline trims the full-height stripes to the rounded body, so none spills
    // past the caps.
    painter.setClipPath(shape.outline());
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        painter.setBrush(m_bands[i]);
        painter.drawRect(QRectF(centres[i] - stripe / 2, body.top(), stripe, body.height()));
    }
    painter.restore();

    // A name is drawn only for a band that exists; names beyond the band count are ignored.
    for (int i = 0; i < count && i < m_bandNames.size(); ++i) {
        // Even-indexed names go above the body and odd ones below, each joined to its stripe by a
        // 6-pixel leader.
        const bool above = i % 2 == 0;
        const qreal x = centres[i];
        const qreal edge = above ? body.top() : body.bottom();
        const qreal textEdge = above ? edge - 6 : edge + 6;
        painter.setPen(QPen(kLeaderLine, 1));
        painter.drawLine(QPointF(x, edge), QPointF(x, textEdge));
        painter.setPen(palette().color(QPalette::WindowText));
        const qreal w = metrics.horizontalAdvance(m_bandNames[i]) + 4;
        // The box is clamped horizontally so that names at the ends stay inside the widget.
        const QRectF box(std::clamp(x - w / 2, 0.0, width() - w),
                         above ? textEdge - metrics.height() : textEdge, w, metrics.height());
        painter.drawText(box, Qt::AlignCenter, m_bandNames[i]);
    }
}
