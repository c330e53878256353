#pragma once

#include "hexedit/grid_view.h"

#include <QString>

// The cells of a page's grid as the view shows them, in table coordinates
// (row 0 is the grid's data row 1).

inline QString cellText(const GridView* view, int row, int col) {
    return view->model()->index(row, col).data().toString();
}

// What the cell editor hands over when the user leaves it; false when the
// cell cannot be typed over.
inline bool typeIntoCell(GridView* view, int row, int col, const QString& text) {
    return view->model()->setData(view->model()->index(row, col), text, Qt::EditRole);
}

inline bool cellEditable(const GridView* view, int row, int col) {
    return view->model()->flags(view->model()->index(row, col)) & Qt::ItemIsEditable;
}
