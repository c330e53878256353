#pragma once

#include "hexedit/text_grid.h"

#include <string>
#include <vector>

// The cells of one grid row, for comparing whole rows at once.
inline std::vector<std::string> rowCells(const TextGrid& grid, int row) {
    std::vector<std::string> cells;
    for (int col = 0; col < grid.columnCount(); ++col)
        cells.push_back(grid.cell(col, row));
    return cells;
}

// The data rows of a grid, row 1 first.
inline std::vector<std::vector<std::string>> dataRows(const TextGrid& grid) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 1; row <= grid.lastRow(); ++row)
        rows.push_back(rowCells(grid, row));
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;
