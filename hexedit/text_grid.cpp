/*
 * Keeps a string grid's text as rows of equal width, with row 0 the header and at least one data
 * row after it, and records what a view must repaint. Every edit that changes text goes through
 * changed(), which widens a first/last row range, while removals set a flag instead. takeChanges()
 * hands both over and resets them. Cells out of range read as empty, and writes to them are
 * dropped.
 */
#include "hexedit/text_grid.h"

#include <algorithm>
#include <utility>

TextGrid::TextGrid(int columns, std::vector<std::string> header) : m_columns(columns) {
    header.resize(static_cast<size_t>(columns));
    m_rows.push_back(std::move(header));
    // This is the one data row the grid always keeps; removeRow and clearData empty it rather than
    // drop it.
    m_rows.emplace_back(static_cast<size_t>(columns));
}

const std::string& TextGrid::cell(int col, int row) const {
    static const std::string empty;
    if (col < 0 || col >= m_columns || row < 0 || row >= rowCount())
        return empty;
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TextGrid::setCell(int col, int row, std::string text) {
    if (col < 0 || col >= m_columns || row < 0 || row >= rowCount())
        return;
    std::string& cell = m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
    // Writing the same text records no change, so a view has nothing to repaint.
    if (cell == text)
        return;
    cell = std::move(text);
    changed(row);
}

int TextGrid::appendRow() {
    m_rows.emplace_back(static_cast<size_t>(m_columns));
    return lastRow();
}

void TextGrid::removeRow(int row) {
    if (!isDataRow(row))
        return;
    // Removing the only data row would leave just the header, so the row is emptied instead.
    if (dataRowCount() == 1) {
        clearRow(row);
        return;
    }
    m_rows.erase(m_rows.begin() + row);
    m_changes.rowsRemoved = true;
}

void TextGrid::clearRow(int row) {
    if (!isDataRow(row))
        return;
    for (auto& c : m_rows[static_cast<size_t>(row)]) {
        if (!c.empty()) {
            c.clear();
            // This may run once per non-empty cell of the row; repeats only widen the range, so
            // they are harmless.
            changed(row);
        }
    }
}

void TextGrid::clearData() {
    if (rowCount() > 2) {
        m_rows.resize(2);
        m_changes.rowsRemoved = true;
    }
    clearRow(1);
}

TextGrid::Changes TextGrid::takeChanges() {
    return std::exchange(m_changes, Changes{});
}

void TextGrid::changed(int row) {
    // firstRow -1 means nothing changed yet, so the first row seeds both ends; changes at 5 then 2
    // give the range 2..5.
    if (m_changes.firstRow < 0) {
        m_changes.firstRow = m_changes.lastRow = row;
        return;
    }
    m_changes.firstRow = std::min(m_changes.firstRow, row);
    m_changes.lastRow = std::max(m_changes.lastRow, row);
}

std::string_view trimCell(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}
