// The serial terminal's port list: the machine's ports and the paths used
// before, rebuilt when devices come or go.

#include "serial/serial_terminal_page.h"

#include "app/page_support.h"
#include "app/port_tables.h"
#include "app/services.h"

#include <QFileInfo>
#include <QStringListModel>

#include <algorithm>

namespace {

constexpr int kRememberedPorts = 10;

} // namespace

const char* SerialTerminalPage::portsSection() {
    return "Serial Ports";
}

void SerialTerminalPage::rememberPort(const QString& path) {
    m_rememberedPorts.removeAll(path);
    m_rememberedPorts.prepend(path);
    while (m_rememberedPorts.size() > kRememberedPorts)
        m_rememberedPorts.removeLast();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < m_rememberedPorts.size(); ++i)
        pairs.emplace_back(std::to_string(i), m_rememberedPorts[i].toStdString());
    runHandler(m_services.dialogs,
               [&] { m_services.settings().replaceSection(portsSection(), pairs); });
}

void SerialTerminalPage::refreshPortList() {
    QStringList items;
    for (const PortInfo& p : m_ports.serialPorts())
        items << QString::fromStdString(p.portName);
    for (const QString& path : m_rememberedPorts)
        if (QFileInfo::exists(path))
            items << path;
    items.removeDuplicates();
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (items != m_portItems) {
        // Keep what is chosen or typed while the items change under it.
        const QString current = COMList->currentText();
        const QSignalBlocker block(COMList);
        COMList->clear();
        COMList->addItems(items);
        COMList->setCurrentIndex(-1);
        COMList->setEditText(current);
        m_portItems = items;
    }
    QStringList completions = items + typableDevicePaths();
    completions.removeDuplicates();
    if (completions != m_completionModel->stringList())
        m_completionModel->setStringList(completions);
}

void SerialTerminalPage::clockTick() {
    // The list is rebuilt only when devices may have come or gone.
    if (COMList->isEnabled() && !COMList->view()->isVisible() && deviceWatch.changed())
        refreshPortList();
}
