/*
 * Declares the status bar's fixed panel layout and its index-based text access.
 */
#pragma once

#include <QFrame>
#include <QLabel>

#include <array>

// Five fixed-width, sunken text panels; the last one right-aligned.
class StatusBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPanels = 5;
    // The widths sum to 700 pixels; each is a panel's whole slot, including its 2-pixel gap.
    static constexpr std::array<int, kPanels> kWidths{190, 120, 120, 150, 120};

    explicit StatusBar(QWidget* parent = nullptr);

    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;
    // Unlike setPanelText, panel checks its index with at(), which throws std::out_of_range
    // outside 0 to 4.
    QLabel* panel(int index) const { return m_panels.at(static_cast<size_t>(index)); }

private:
    std::array<QLabel*, kPanels> m_panels{};
};
