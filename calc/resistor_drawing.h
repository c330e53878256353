#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;

// Where the parts of a drawn resistor lie inside a rectangle: a lead on each
// side, a rounded cap at each end of the body and the slimmer middle between
// the caps.
struct ResistorShape {
    QRectF area;
    QRectF leftCap;
    QRectF rightCap;
    QRectF middle;
    // Caps and middle as one outline, for filling and for clipping bands.
    QPainterPath outline() const;
};

ResistorShape resistorShape(const QRectF& area, qreal leadLength, qreal capWidth);

// Leads, then the body in light sky-blue with a darker rim.
void paintResistorBody(QPainter& painter, const ResistorShape& shape);

// The body and leads without bands: the page lays its band stripes, which
// are controls of their own, over `middle()`.
class ResistorBody : public QWidget {
public:
    static constexpr int kLeadLength = 26;
    static constexpr int kCapWidth = 24;

    explicit ResistorBody(QWidget* parent = nullptr);
    // The middle part of the body, in this widget's coordinates.
    QRect middle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A complete resistor with fixed bands, optionally with a name for each band
// written above or below it (alternating, so long names do not collide) and a
// caption on the left.
class ResistorPicture : public QWidget {
public:
    ResistorPicture(std::vector<QColor> bands, QStringList bandNames, QString caption,
                    QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QColor> m_bands;
    QStringList m_bandNames;
    QString m_caption;
};
