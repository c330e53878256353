/*
 * Keeps the list in m_rows and rebuilds every cell from it in refill() after each change, so the
 * table always mirrors the vector. Each mutator then puts the current cell back where it belongs.
 * An empty list is shown as one blank row, and selectedRow() tells that row apart by checking
 * m_rows, not the table.
 */
#include "led/value_list_grid.h"

#include <QHeaderView>

namespace {

QTableWidgetItem* cell(const std::string& text) {
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

ValueListGrid::ValueListGrid(const QString& keyTitle, const QString& valueTitle, QWidget* parent)
    : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({keyTitle, valueTitle});
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    refill();
}

void ValueListGrid::setRows(const std::vector<ValueRow>& rows) {
    m_rows = rows;
    refill();
    setCurrentCell(0, 0);
}

void ValueListGrid::appendRow(const ValueRow& row) {
    const int current = currentRow();
    m_rows.push_back(row);
    refill();
    // currentRow() is read before refill(), which drops the table's current cell; -1 (nothing
    // current) becomes row 0.
    setCurrentCell(current < 0 ? 0 : current, 0);
}

void ValueListGrid::removeListRow(int row) {
    if (row < 0 || row >= rowCountOfList())
        return;
    m_rows.erase(m_rows.begin() + row);
    refill();
    // Keeps the same index, which now holds the following row, or moves to the new last row;
    // removing the only row gives min(0, max(-1, 0)) = 0, the blank row.
    setCurrentCell(std::min(row, std::max(rowCountOfList() - 1, 0)), 0);
}

void ValueListGrid::setValue(int row, const std::string& value) {
    if (row < 0 || row >= rowCountOfList())
        return;
    m_rows[static_cast<size_t>(row)].second = value;
    setItem(row, 1, cell(value));
}

std::optional<int> ValueListGrid::selectedRow() const {
    const int row = currentRow();
    if (m_rows.empty() || row < 0 || row >= rowCountOfList())
        return std::nullopt;
    return row;
}

void ValueListGrid::refill() {
    setRowCount(0);
    setRowCount(m_rows.empty() ? 1 : rowCountOfList());
    if (m_rows.empty()) {
        setItem(0, 0, cell({}));
        setItem(0, 1, cell({}));
        return;
    }
    for (int r = 0; r < rowCountOfList(); ++r) {
        setItem(r, 0, cell(m_rows[static_cast<size_t>(r)].first));
        setItem(r, 1, cell(m_rows[static_cast<size_t>(r)].second));
    }
}
