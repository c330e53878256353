#pragma once

#include "serial/variable_line.h"
#include "symbols/program_symbols.h"

#include <QString>

#include <functional>
#include <vector>

struct AnalysisSettings;
struct Services;
class QWidget;

// The serial page's import of variables from a firmware's ELF file or GNU
// ld map: asks for the file (unless `path` is given), lets the user pick RAM
// symbols, adds them to `lines` as the page's variables (offsets counted
// from the memory-map start of `analysis` as the last Apply set it), runs
// `shown` and reports the count and what could not be added. `analysis` and
// `lines` belong to `page` and are read when the user has picked.
void importSerialVariables(QWidget* page, Services& services, const AnalysisSettings& analysis,
                           std::vector<VariableLine>& lines, std::function<void()> shown,
                           const QString& path = {});
