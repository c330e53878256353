#pragma once

#include <string>
#include <string_view>
#include <vector>

// The cells of a string grid as text, without the widget. Row 0 is the header;
// data rows are 1 to rowCount() - 1, and there is always at least one.
class TextGrid {
public:
    explicit TextGrid(int columns, std::vector<std::string> header = {});

    int columnCount() const { return m_columns; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int lastRow() const { return rowCount() - 1; }
    int dataRowCount() const { return rowCount() - 1; }

    // Empty for a cell outside the grid.
    const std::string& cell(int col, int row) const;
    // Ignored outside the grid.
    void setCell(int col, int row, std::string text);

    // A new empty row at the end; returns its index.
    int appendRow();
    // Removes a data row; the last remaining data row is cleared instead.
    void removeRow(int row);
    void clearRow(int row);
    // Down to one empty data row; the header stays.
    void clearData();

    bool isDataRow(int row) const { return row >= 1 && row < rowCount(); }

    // What changed since the last takeChanges(), so that a view repaints only
    // that: the rows (header included) whose text changed, and whether rows
    // were removed, after which a row may hold what another row held. Rows
    // appended are the ones beyond the row count the view knew.
    struct Changes {
        int firstRow = -1; // -1: no text changed
        int lastRow = -1;
        bool rowsRemoved = false;
        bool any() const { return firstRow >= 0 || rowsRemoved; }
    };
    Changes takeChanges();

private:
    void changed(int row);

    int m_columns;
    std::vector<std::vector<std::string>> m_rows;
    Changes m_changes;
};

// A cell text without the blanks and control characters around it, as the
// grids compare names.
std::string_view trimCell(std::string_view text);

// Where the grid's cursor goes after a step.
struct GridPosition {
    int col = 1;
    int row = 1;
    friend bool operator==(const GridPosition&, const GridPosition&) = default;
};
