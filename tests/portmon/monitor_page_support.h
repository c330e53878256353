#pragma once

// What the port monitor page tests share: a pseudo-terminal as the watched
// port, the page's tables for it, waiting for the page, and its rows as text.

#include "app/port_tables.h"
#include "portmon/port_monitor_page.h"
#include "tests/portmon/pty_helper.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <string>
#include <unistd.h>
#include <vector>

// Serial line i of the page names port i; the parallel list stays empty.
inline void addSerialPorts(PortTables& tables, PortLists& lists,
                           const std::vector<std::string>& ports) {
    for (size_t i = 0; i < ports.size(); ++i) {
        tables.serialPortNames.set(i, ports[i]);
        tables.serialDeviceNames.set(i, "pty" + std::to_string(i));
        lists.serialLines.push_back(ports[i] + ": pty" + std::to_string(i));
    }
}

// The rows the page shows, as its columns.
inline std::vector<std::vector<std::string>> shownRows(PortMonitorPage& page) {
    std::vector<std::vector<std::string>> rows;
    auto* model = page.lvMonData->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < model->columnCount(); ++c)
            row.push_back(model->index(r, c).data().toString().toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}
