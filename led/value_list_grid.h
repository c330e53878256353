#pragma once

#include "led/glyph_list.h"

#include <QTableWidget>

#include <optional>
#include <vector>

// A two-column key/value list without in-place editing. An empty list still
// shows one blank row, which is not one of its rows.
class ValueListGrid : public QTableWidget {
    Q_OBJECT
public:
    ValueListGrid(const QString& keyTitle, const QString& valueTitle, QWidget* parent);

    const std::vector<ValueRow>& rows() const { return m_rows; }
    // A copy of row `index` (a row of the list, such as selectedRow()), safe to
    // keep while the list changes.
    ValueRow row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    int rowCountOfList() const { return static_cast<int>(m_rows.size()); }
    void setRows(const std::vector<ValueRow>& rows);
    void appendRow(const ValueRow& row);
    void removeListRow(int row);
    void setValue(int row, const std::string& value);

    // The selected row of the list; nullopt when the list is empty.
    std::optional<int> selectedRow() const;

private:
    void refill();

    std::vector<ValueRow> m_rows;
};
