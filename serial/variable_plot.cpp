/*
 * Plots the monitored variables' samples against time in a separate window. decimateForPlot
 * reduces each series to at most two values per pixel column of the plot area. VariablePlotWindow
 * holds references to the sample store and the dialogs, and samplesChanged collects bursts of new
 * samples into one timed redraw. redraw rebuilds the columns for the canvas width and the legend
 * texts, then schedules a paint. PlotCanvas paints only from those two members, which it reads as
 * a friend. The buttons toggle the pause flag, clear the store, or export it as CSV.
 */
#include "serial/variable_plot.h"

#include "app/dialogs.h"
#include "app/page_support.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// 34 ms gives about 29.4 redraws a second.
constexpr int kRedrawMs = 34; // at most 30 redraws a second
// Pixel margins leave room for the y labels on the left and the x labels and title below.
constexpr int kLeftMargin = 64;
constexpr int kTopMargin = 10;
constexpr int kBottomMargin = 36;
constexpr int kLegendWidth = 170;
// Number of ticks requested from niceTicks for each axis.
constexpr int kTicks = 5;

// Steps of 137 degrees give 0, 137, 274, 51, 188, and so on. The same index colours both the curve
// and its legend entry.
QColor curveColor(size_t index) {
    // Hues spread by the golden angle stay apart for any number of curves.
    return QColor::fromHsv(static_cast<int>((index * 137) % 360), 220, 200);
}

QString tickText(double value, const AxisTicks& ticks) {
    // -0.0 would show as "-0".
    return QString::number(value == 0 ? 0.0 : value, 'f', ticks.decimals);
}
} // namespace

// Finds the time range over all series, maps each sample to a pixel column, and keeps the min and
// max per column. It then widens the value range by 5% so the curves do not touch the border.
PlotCurves decimateForPlot(const PlotSamples& samples, int width) {
    PlotCurves out;
    const auto& series = samples.series();
    out.curves.resize(series.size());
    double minX = std::numeric_limits<double>::max();
    double maxX = std::numeric_limits<double>::lowest();
    // Samples are stored in the order they were decoded, so each series's
    // time range is its first and last sample.
    for (const auto& s : series) {
        if (s.samples.empty())
            continue;
        minX = std::min(minX, s.samples.front().seconds);
        maxX = std::max(maxX, s.samples.back().seconds);
    }
    // When every series is empty, minX stays above maxX and the default 0..1 ranges come back with
    // empty curves.
    if (minX > maxX || width < 1)
        return out;
    // A single timestamp would give a zero span; one second is used instead.
    if (maxX - minX < 1e-9)
        maxX = minX + 1;
    // Dividing by width - 1 puts the last sample in the last column. For example, 10 s over 11
    // pixels is 1 s per column, so t = 10 s maps to column 10.
    const double perPixel = (maxX - minX) / std::max(1, width - 1);

    double minY = std::numeric_limits<double>::max();
    double maxY = std::numeric_limits<double>::lowest();
    for (size_t i = 0; i < series.size(); ++i) {
        auto& columns = out.curves[i].columns;
        columns.reserve(static_cast<size_t>(width));
        int column = -1;
        double low = 0, high = 0;
        // Records whether the minimum came before the maximum. For values 3, 7, 1 in one column, 7
        // raises high with lowFirst true, then 1 lowers low and sets it false, so the column
        // becomes {x, 7, 1}.
        bool lowFirst = true;
        const auto flush = [&] {
            if (column >= 0)
                columns.push_back(lowFirst ? PlotCurves::Column{column, low, high}
                                           : PlotCurves::Column{column, high, low});
        };
        for (const PlotSamples::Sample& s : series[i].samples) {
            // The clamp keeps rounding at the range ends inside 0..width-1.
            const int x = std::clamp(static_cast<int>((s.seconds - minX) / perPixel), 0, width - 1);
            if (x != column) {
                flush();
                column = x;
                low = high = s.value;
                lowFirst = true;
            } else if (s.value < low) {
                low = s.value;
                lowFirst = false;
            } else if (s.value > high) {
                high = s.value;
                lowFirst = true;
            }
            minY = std::min(minY, s.value);
            maxY = std::max(maxY, s.value);
        }
        flush();
    }
    // A flat series gets a range of 2 around its value; for all values 5 this gives 4..6, and with
    // the 5% margin 3.9..6.1.
    if (maxY - minY < 1e-9) {
        minY -= 1;
        maxY += 1;
    }
    const double margin = (maxY - minY) * 0.05;
    out.minX = minX;
    out.maxX = maxX;
    out.minY = minY - margin;
    out.maxY = maxY + margin;
    return out;
}

// The plot area, axes and legend, painted from the window's last redraw.
class PlotCanvas : public QWidget {
public:
    explicit PlotCanvas(VariablePlotWindow* window) : QWidget(window), m_window(window) {
        // The paint fills the whole rect with white, so Qt need not erase the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(320, 200);
    }

    // Width left after the y-label margin, the legend and an 8 px gap, never below 1, so
    // decimateForPlot always gets a usable width.
    int plotWidth() const { return std::max(1, width() - kLeftMargin - kLegendWidth - 8); }
    int plotHeight() const { return std::max(1, height() - kTopMargin - kBottomMargin); }

protected:
    // The number of columns depends on the width, so the curves must be decimated again after a
    // resize.
    void resizeEvent(QResizeEvent*) override { m_window->redraw(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const PlotCurves& curves = m_window->m_curves;
        const QRect area(kLeftMargin, kTopMargin, plotWidth(), plotHeight());
        const double ySpan = curves.maxY - curves.minY;
        // minY maps to the bottom row and maxY to bottom - (height - 1), the top row.
        const auto yPixel = [&](double v) {
            return area.bottom() -
                   static_cast<int>(std::lround((v - curves.minY) / ySpan * (area.height() - 1)));
        };

        // Grid and marks at round values inside the ranges.
        const AxisTicks xTicks = niceTicks(curves.minX, curves.maxX, kTicks);
        const AxisTicks yTicks = niceTicks(curves.minY, curves.maxY, kTicks);
        const double xSpan = curves.maxX - curves.minX;
        const auto xPixel = [&](double v) {
            return area.left() +
                   static_cast<int>(std::lround((v - curves.minX) / xSpan * (area.width() - 1)));
        };
        p.setPen(QColor(220, 220, 220));
        for (int t = 0; t < xTicks.count; ++t) {
            const int x = xPixel(xTicks.first + t * xTicks.step);
            p.drawLine(x, area.top(), x, area.bottom());
        }
        for (int t = 0; t < yTicks.count; ++t) {
            const int y = yPixel(yTicks.first + t * yTicks.step);
            p.drawLine(area.left(), y, area.right(), y);
        }
        p.setPen(Qt::black);
        // Shrunk by one pixel because a 1 px rect outline covers width + 1 pixels.
        p.drawRect(area.adjusted(0, 0, -1, -1));
        const QFontMetrics fm = p.fontMetrics();
        for (int t = 0; t < xTicks.count; ++t) {
            const double v = xTicks.first + t * xTicks.step;
            const QString text = tickText(v, xTicks);
            p.drawText(xPixel(v) - fm.horizontalAdvance(text) / 2, area.bottom() + fm.height(),
                       text);
        }
        for (int t = 0; t < yTicks.count; ++t) {
            const double v = yTicks.first + t * yTicks.step;
            const QString text = tickText(v, yTicks);
            p.drawText(area.left() - 4 - fm.horizontalAdvance(text), yPixel(v) + fm.ascent() / 2,
                       text);
        }
        const QString title = QCoreApplication::translate("PlotCanvas", "时间 (s)");
        p.drawText(area.center().x() - fm.horizontalAdvance(title) / 2,
                   area.bottom() + 2 * fm.height() + 2, title);

        // Clipping keeps curves from spilling into the margins and legend.
        p.setClipRect(area);
        QPolygon line;
        for (size_t i = 0; i < curves.curves.size(); ++i) {
            const auto& columns = curves.curves[i].columns;
            line.clear();
            line.reserve(static_cast<qsizetype>(columns.size() * 2));
            // Each column contributes one point, or two that form a vertical stroke between its
            // extremes in time order; the polyline joins neighbouring columns.
            for (const PlotCurves::Column& c : columns) {
                const int x = area.left() + c.x;
                line.append(QPoint(x, yPixel(c.first)));
                if (c.second != c.first)
                    line.append(QPoint(x, yPixel(c.second)));
            }
            p.setPen(QPen(curveColor(i), 1));
            // A curve with only one point is drawn as a point instead of a polyline.
            if (line.size() == 1)
                p.drawPoint(line.front());
            else
                p.drawPolyline(line);
        }
        p.setClipping(false);

        // Legend entries run down beside the plot area in series order, using the same colour
        // index as the curves.
        const int legendLeft = area.right() + 12;
        int y = area.top() + fm.height();
        for (qsizetype i = 0; i < m_window->m_legend.size(); ++i) {
            p.setPen(QPen(curveColor(static_cast<size_t>(i)), 2));
            p.drawLine(legendLeft, y - fm.ascent() / 2, legendLeft + 16, y - fm.ascent() / 2);
            p.setPen(Qt::black);
            p.drawText(legendLeft + 22, y,
                       fm.elidedText(m_window->m_legend[i], Qt::ElideRight, kLegendWidth - 26));
            y += fm.height();
        }
    }

private:
    VariablePlotWindow* m_window;
};

VariablePlotWindow::VariablePlotWindow(Dialogs& dialogs, PlotSamples& samples, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_samples(samples) {
    setObjectName(QStringLiteral("frmVarPlot"));
    setWindowTitle(tr("变量曲线"));
    // The window deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 420);

    // Before the canvas: its resize redraws.
    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(kRedrawMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &VariablePlotWindow::redraw);
    m_canvas = new PlotCanvas(this);

    btnPause = new QPushButton(tr("暂停"), this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    btnClear = new QPushButton(tr("清除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnExport = new QPushButton(tr("导出CSV..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnPause);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnExport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_canvas, 1);
    layout->addLayout(buttons);

    connect(btnPause, &QPushButton::clicked, this, &VariablePlotWindow::btnPauseClick);
    connect(btnClear, &QPushButton::clicked, this, &VariablePlotWindow::btnClearClick);
    connect(btnExport, &QPushButton::clicked, this, &VariablePlotWindow::btnExportClick);
    // Builds the curves and legend before the first paint, which reads them.
    redraw();
}

// Later changes do not restart a running timer, so a steady stream cannot postpone the redraw past
// 34 ms after the first pending change.
void VariablePlotWindow::samplesChanged() {
    if (!m_redrawTimer->isActive())
        m_redrawTimer->start();
}

void VariablePlotWindow::redraw() {
    ++m_redraws;
    // Stops a pending timed redraw, since this one already covers it.
    m_redrawTimer->stop();
    m_curves = decimateForPlot(m_samples, m_canvas->plotWidth());
    m_legend.clear();
    for (const PlotSamples::Series& s : m_samples.series()) {
        QString text = QString::fromStdString(s.name);
        if (!s.samples.empty())
            text += QStringLiteral(" = ") + QString::number(s.samples.back().value, 'g', 15);
        m_legend << text;
    }
    // Only schedules a paint; the canvas reads m_curves and m_legend when it paints.
    m_canvas->update();
}

void VariablePlotWindow::btnPauseClick() {
    // Only the flag and the button text change here.
    m_paused = !m_paused;
    btnPause->setText(m_paused ? tr("继续") : tr("暂停"));
}

void VariablePlotWindow::btnClearClick() {
    // Redraws at once instead of waiting for the timer, so the cleared plot shows immediately.
    m_samples.clear();
    redraw();
}

void VariablePlotWindow::btnExportClick() {
    FileRequest request;
    request.filter = QStringLiteral("CSV files (*.csv);;All files (*)");
    request.defaultExt = QStringLiteral("csv");
    request.fileName = QStringLiteral("samples.csv");
    const std::optional<QString> path = m_dialogs.saveFile(request);
    if (!path)
        return;
    const std::string text = m_samples.csv();
    // QSaveFile replaces the target only on commit, so a failed open, short write or failed commit
    // leaves any earlier file intact and is reported with the file's error text.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        showFileError(m_dialogs, *path, file.errorString());
    }
}
