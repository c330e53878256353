#include "serial/variable_plot.h"

#include "app/dialogs.h"
#include "app/page_support.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace {
constexpr int kRedrawMs = 34; // at most 30 redraws a second
// The chart is a few hundred pixels wide; drawing every stored sample of 50
// curves 30 times a second would starve the decoding on the same thread.
constexpr size_t kMaxDrawnPoints = 800;
constexpr qint64 kLegendMs = 250;
} // namespace

VariablePlotWindow::VariablePlotWindow(Dialogs& dialogs, PlotSamples& samples, QWidget* parent)
    : QWidget(parent, Qt::Window), m_dialogs(dialogs), m_samples(samples) {
    setObjectName(QStringLiteral("frmVarPlot"));
    setWindowTitle(QStringLiteral("变量曲线"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 420);

    m_chart = new QChart();
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_axisX = new QValueAxis(m_chart);
    m_axisX->setTitleText(QStringLiteral("时间 (s)"));
    m_axisY = new QValueAxis(m_chart);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_chart->addAxis(m_axisY, Qt::AlignLeft);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing, false);

    btnPause = new QPushButton(QStringLiteral("暂停"), this);
    btnPause->setObjectName(QStringLiteral("btnPause"));
    btnClear = new QPushButton(QStringLiteral("清除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnExport = new QPushButton(QStringLiteral("导出CSV..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btnPause);
    buttons->addWidget(btnClear);
    buttons->addStretch();
    buttons->addWidget(btnExport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    m_redrawTimer = new QTimer(this);
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(kRedrawMs);
    connect(m_redrawTimer, &QTimer::timeout, this, &VariablePlotWindow::redraw);
    // The legend catches up with the last values when the samples stop.
    m_legendTimer = new QTimer(this);
    m_legendTimer->setSingleShot(true);
    connect(m_legendTimer, &QTimer::timeout, this, &VariablePlotWindow::redraw);
    connect(btnPause, &QPushButton::clicked, this, &VariablePlotWindow::btnPauseClick);
    connect(btnClear, &QPushButton::clicked, this, &VariablePlotWindow::btnClearClick);
    connect(btnExport, &QPushButton::clicked, this, &VariablePlotWindow::btnExportClick);
    redraw();
}

void VariablePlotWindow::samplesChanged() {
    if (!m_redrawTimer->isActive())
        m_redrawTimer->start();
}

QStringList VariablePlotWindow::legendTexts() const {
    QStringList texts;
    for (const QLineSeries* line : m_lines)
        texts << line->name();
    return texts;
}

void VariablePlotWindow::redraw() {
    ++m_redraws;
    const auto& series = m_samples.series();
    while (m_lines.size() > series.size()) {
        m_chart->removeSeries(m_lines.back());
        delete m_lines.back();
        m_lines.pop_back();
    }
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    for (size_t i = 0; i < series.size(); ++i) {
        if (i == m_lines.size()) {
            auto* line = new QLineSeries();
            m_chart->addSeries(line);
            line->attachAxis(m_axisX);
            line->attachAxis(m_axisY);
            m_lines.push_back(line);
        }
        const auto& samples = series[i].samples;
        const size_t step = samples.size() / kMaxDrawnPoints + 1;
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(samples.size() / step + 1));
        for (size_t k = 0; k < samples.size(); ++k) {
            const PlotSamples::Sample& s = samples[k];
            // Every step-th sample and the latest one are drawn.
            if (k % step == 0 || k + 1 == samples.size())
                points.append(QPointF(s.seconds, s.value));
            minX = std::min(minX, s.seconds);
            maxX = std::max(maxX, s.seconds);
            minY = std::min(minY, s.value);
            maxY = std::max(maxY, s.value);
        }
        m_lines[i]->replace(points);
        QString name = QString::fromStdString(series[i].name);
        if (!series[i].samples.empty())
            name +=
                QStringLiteral(" = ") + QString::number(series[i].samples.back().value, 'g', 15);
        m_lines[i]->setName(name);
    }
    if (minX > maxX) {
        minX = 0;
        maxX = 1;
        minY = 0;
        maxY = 1;
    }
    if (maxX - minX < 1e-9)
        maxX = minX + 1;
    if (maxY - minY < 1e-9) {
        minY -= 1;
        maxY += 1;
    }
    m_axisX->setRange(minX, maxX);
    const double margin = (maxY - minY) * 0.05;
    m_axisY->setRange(minY - margin, maxY + margin);
}

void VariablePlotWindow::btnPauseClick() {
    m_paused = !m_paused;
    btnPause->setText(m_paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
}

void VariablePlotWindow::btnClearClick() {
    m_samples.clear();
    m_legendClock.invalidate();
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
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        showFileError(m_dialogs, *path, file.errorString());
    }
}
