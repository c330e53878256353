#pragma once

#include "serial/plot_samples.h"

#include <QColor>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <vector>

class Dialogs;
class QTimer;

// The curves as drawn: each series cut down to its lowest and highest value
// per pixel column of the plot area, so drawing costs the same for ten
// samples or ten thousand.
struct PlotCurves {
    struct Column {
        int x = 0; // pixel column from the left of the plot area
        double first = 0;
        double second = 0; // the column's minimum and maximum in the order they came
        bool operator==(const Column&) const = default;
    };
    struct Curve {
        std::vector<Column> columns;
    };
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    std::vector<Curve> curves; // one per series, in series order
};

// Cuts `samples` to at most two values per column of a plot area `width`
// pixels wide spanning the time range of all series.
PlotCurves decimateForPlot(const PlotSamples& samples, int width);

class PlotCanvas;

// A window of its own plotting the monitored variables against time, one
// curve each. Samples arrive with every decoded frame; the curves are redrawn
// at most 30 times a second so a fast device cannot flood the window.
class VariablePlotWindow : public QWidget {
    Q_OBJECT
public:
    VariablePlotWindow(Dialogs& dialogs, PlotSamples& samples, QWidget* parent = nullptr);

    bool paused() const { return m_paused; }
    // New samples are in the store; redraws soon.
    void samplesChanged();
    // Redraws now.
    void redraw();
    int redrawCount() const { return m_redraws; }

    // The legend texts, in series order: name and last value.
    QStringList legendTexts() const { return m_legend; }

    QPushButton* btnPause = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnExport = nullptr;

    void btnPauseClick();
    void btnClearClick();
    void btnExportClick();

private:
    friend class PlotCanvas;

    Dialogs& m_dialogs;
    PlotSamples& m_samples;
    PlotCanvas* m_canvas = nullptr;
    QTimer* m_redrawTimer = nullptr;
    PlotCurves m_curves;
    QStringList m_legend;
    bool m_paused = false;
    int m_redraws = 0;
};
