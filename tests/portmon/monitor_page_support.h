#pragma once

// What the port monitor page tests share: a pseudo-terminal as the watched
// port, the page's tables for it, waiting for the page, and its rows as text.

#include "app/port_tables.h"
#include "portmon/port_monitor_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

struct MonitorPty {
    int master = -1, slave = -1;
    std::string name;
    uint32_t dev = 0; // as the kernel side numbers devices
    MonitorPty() {
        char buf[128];
        if (openpty(&master, &slave, buf, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        name = buf;
        struct stat st {};
        stat(buf, &st);
        dev = (major(st.st_rdev) << 20) | minor(st.st_rdev);
    }
    ~MonitorPty() {
        close(slave);
        close(master);
    }
    MonitorPty(const MonitorPty&) = delete;
    MonitorPty& operator=(const MonitorPty&) = delete;
};

// Serial line i of the page names port i; the parallel list stays empty.
inline void addSerialPorts(PortTables& tables, PortLists& lists,
                           const std::vector<std::string>& ports) {
    for (size_t i = 0; i < ports.size(); ++i) {
        tables.serialPortNames.set(i, ports[i]);
        tables.serialDeviceNames.set(i, "pty" + std::to_string(i));
        lists.serialLines.push_back(ports[i] + ": pty" + std::to_string(i));
    }
}

// Runs the event loop until `done` holds or the time is up.
template <class Pred> bool waitUntil(Pred done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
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
