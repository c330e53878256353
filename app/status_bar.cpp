/*
 * Builds the status bar's five panels as labels placed side by side at fixed x offsets, and reads
 * or writes their texts by index, ignoring any index outside 0 to 4.
 */
#include "app/status_bar.h"

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    int x = 0;
    for (int i = 0; i < kPanels; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("sbBar1Panel%1").arg(i));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment((i == kPanels - 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        label->setIndent(3);
        // Each label is 2 pixels narrower than its slot, leaving a gap: panel 1 starts at x 190
        // and is 118 pixels wide.
        label->setGeometry(x, 2, kWidths[static_cast<size_t>(i)] - 2, 20);
        x += kWidths[static_cast<size_t>(i)];
        m_panels[static_cast<size_t>(i)] = label;
    }
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (index < 0 || index >= kPanels)
        return;
    m_panels[static_cast<size_t>(index)]->setText(text);
}

QString StatusBar::panelText(int index) const {
    if (index < 0 || index >= kPanels)
        return {};
    return m_panels[static_cast<size_t>(index)]->text();
}
