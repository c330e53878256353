#pragma once

#include "app/tool_page.h"

#include <QWidget>

#include <functional>

// A tab whose tool is not built yet: it has its caption and sets the status
// bar like the tool will, and nothing else.
class PendingPage : public QWidget, public ToolPage {
    Q_OBJECT
public:
    using Panels = std::function<void(StatusPanels&)>;
    PendingPage(const char* name, QString caption, Panels panels, QWidget* parent = nullptr);

    QWidget* pageWidget() override { return this; }
    QString tabCaption() const override { return m_caption; }
    void showStatus(StatusPanels& status) override { m_panels(status); }

private:
    QString m_caption;
    Panels m_panels;
};
