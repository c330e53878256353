#pragma once

#include "serial/plot_samples.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>

class Dialogs;
class QChart;
class QChartView;
class QLineSeries;
class QTimer;
class QValueAxis;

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
    QStringList legendTexts() const;

    QPushButton* btnPause = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnExport = nullptr;

    void btnPauseClick();
    void btnClearClick();
    void btnExportClick();

private:
    Dialogs& m_dialogs;
    PlotSamples& m_samples;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QValueAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    std::vector<QLineSeries*> m_lines;
    QTimer* m_redrawTimer = nullptr;
    QTimer* m_legendTimer = nullptr;
    QElapsedTimer m_legendClock;
    size_t m_legendCount = 0;
    bool m_paused = false;
    int m_redraws = 0;
};
