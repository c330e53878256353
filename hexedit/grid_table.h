#pragma once

#include "hexedit/text_grid.h"

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>
#include <initializer_list>

// The two grids of the HEX editor pages show a TextGrid: its header row is the
// table's column header and data row r is table row r - 1.

// Column widths, row height and the grids' cell and header colours.
void setUpGridTable(QTableWidget* table, const TextGrid& grid, std::initializer_list<int> widths);

// Rewrites the table from `grid` without emitting cellChanged; `editable`
// decides each cell's flag.
void showGridTable(QTableWidget* table, const TextGrid& grid,
                   const std::function<bool(int col, int row)>& editable);

// The current cell in grid coordinates (row 1 when the table has none).
GridPosition gridPosition(const QTableWidget* table);
// Moves the cursor; a column of -1 keeps the current column.
void moveGridTo(QTableWidget* table, GridPosition to);

// Hands Enter to the page after committing the editor's text, so the page's
// step sees what was typed.
class EnterKeyDelegate : public QStyledItemDelegate {
public:
    EnterKeyDelegate(QObject* parent, std::function<void()> onEnter)
        : QStyledItemDelegate(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void()> m_onEnter;
};

// Enter on the table itself (no cell editor open).
class EnterKeyFilter : public QObject {
public:
    EnterKeyFilter(QObject* parent, std::function<void()> onEnter)
        : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    std::function<void()> m_onEnter;
};
