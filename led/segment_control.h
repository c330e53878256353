#pragma once

#include <QColor>
#include <QLabel>
#include <QPolygon>

// One segment of the display picture: a bar whose colour is its state (lime
// lit, silver dark) and which reports clicks. A diagonal gets an outline so
// that only its slanted bar is drawn and takes clicks.
class SegmentControl : public QLabel {
    Q_OBJECT
public:
    static inline const QColor kLit{0, 255, 0};
    static inline const QColor kDark{192, 192, 192};

    SegmentControl(const QString& name, const QString& caption, const QRect& geometry,
                   QWidget* parent);

    // The segment's name within a layout ("A", "G1", ...).
    QString segmentName() const { return m_segment; }

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool isLit() const { return m_color == kLit; }

    // Cuts the control to `outline` (odd-even fill) and redraws it.
    void setOutline(const QPolygon& outline);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_segment;
    QColor m_color = kDark;
    QPolygon m_outline;
};

// The outline of a diagonal of size `w` x `h`: slanting down to the right
// (H and L) or up to the right (K and N).
QPolygon diagonalOutline(int w, int h, bool downToTheRight);
