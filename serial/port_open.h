#pragma once

#include "serial/serial_link.h"

#include <QSerialPort>

#include <memory>

// Opens the port exclusively and applies the line settings, keeping the flow
// control the port had; a setting the driver does not keep is a failure. On
// the calling thread; `out` holds the open port on success.
SerialOpenResult openSerialPort(const SerialLineSettings& settings,
                                std::unique_ptr<QSerialPort>& out);
