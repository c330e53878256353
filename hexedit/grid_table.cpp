/*
 * Shows a TextGrid in a QTableWidget by copying its cells into table items, and hands the Enter
 * key to a page callback. setUpGridTable sets the headers, sizes and colours once from the grid's
 * header row. showGridTable then rewrites every data cell and its editable flag on each call.
 * gridPosition and moveGridTo convert between table rows and grid rows, which differ by one
 * because grid row 0 is the header.
 */
#include "hexedit/grid_table.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

// Windows colour values are blue-green-red.
QColor windowsColour(unsigned value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

bool isEnterKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

void setUpGridTable(QTableWidget* table, const TextGrid& grid, std::initializer_list<int> widths) {
    table->setColumnCount(grid.columnCount());
    QStringList headers;
    for (int col = 0; col < grid.columnCount(); ++col)
        headers << QString::fromStdString(grid.cell(col, 0));
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setMinimumSectionSize(18);
    table->verticalHeader()->setDefaultSectionSize(18);
    table->horizontalHeader()->setFixedHeight(20);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    int col = 0;
    for (int width : widths)
        table->setColumnWidth(col++, width);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Moving the cursor does not open an editor: the pages move it after
    // their steps and the user's typing starts one.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    table->setTabKeyNavigation(true);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, windowsColour(14609391));
    table->setPalette(palette);
    table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid gray; }")
            .arg(windowsColour(15717318).name()));
}

void showGridTable(QTableWidget* table, const TextGrid& grid,
                   const std::function<bool(int col, int row)>& editable) {
    // With signals blocked, rewriting the cells does not raise cellChanged, so the page does not
    // mistake its own refresh for typing.
    const QSignalBlocker block(table);
    // Only data rows become table rows: grid row r fills table row r - 1. Existing items are
    // reused and missing ones are created.
    table->setRowCount(grid.dataRowCount());
    for (int row = 1; row < grid.rowCount(); ++row) {
        for (int col = 0; col < grid.columnCount(); ++col) {
            QTableWidgetItem* item = table->item(row - 1, col);
            if (!item) {
                item = new QTableWidgetItem;
                table->setItem(row - 1, col, item);
            }
            item->setText(QString::fromStdString(grid.cell(col, row)));
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable(col, row))
                flags |= Qt::ItemIsEditable;
            // Flags are set again on every call, so a cell's editability can follow the page's
            // state.
            item->setFlags(flags);
        }
    }
}

GridPosition gridPosition(const QTableWidget* table) {
    const int row = table->currentRow();
    const int col = table->currentColumn();
    // Each coordinate falls back on its own. With no current cell the result is column 1, row 1;
    // table row 0 is grid row 1.
    return {col < 0 ? 1 : col, row < 0 ? 1 : row + 1};
}

void moveGridTo(QTableWidget* table, GridPosition to) {
    // For example, {-1, 3} keeps the current column and selects table row 2; with no current
    // column it uses column 0.
    const int col = to.col < 0 ? std::max(table->currentColumn(), 0) : to.col;
    table->setCurrentCell(to.row - 1, col);
}

bool EnterKeyDelegate::eventFilter(QObject* object, QEvent* event) {
    if (isEnterKey(event)) {
        if (auto* editor = qobject_cast<QWidget*>(object)) {
            // Committing before closing writes the typed text into the table before m_onEnter
            // runs, so the page's step reads it.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        m_onEnter();
        // Returning true consumes Enter, so neither the editor nor the table handles it as well.
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool EnterKeyFilter::eventFilter(QObject* object, QEvent* event) {
    if (isEnterKey(event)) {
        m_onEnter();
        return true;
    }
    return QObject::eventFilter(object, event);
}
