#pragma once

// What a page needs around it in a benchmark: no ports to list and a status
// bar nobody reads. The port a benchmark uses is typed in, as a user would.

#include "app/port_tables.h"
#include "app/services.h"

#include <QString>

#include <vector>

class NoPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override { return {}; }
    std::vector<PortInfo> parallelPorts() const override { return {}; }
};

class NoPanels : public StatusPanels {
public:
    void setStatusPanel(int, const QString&) override {}
};
