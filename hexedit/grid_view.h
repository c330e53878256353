#pragma once

#include "hexedit/text_grid.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <initializer_list>

// The two grids of the HEX editor pages show a TextGrid: its header row is the
// table's column header and data row r is table row r - 1.

// The model over a page's TextGrid. The page changes the grid through the
// logic and then publishes: the views hear only of the rows that changed, so
// a step on one row of a long grid repaints that row and no other.
class TextGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Whether a cell (grid coordinates) can be typed over; asked afresh each
    // time, so it may follow the page's mode.
    using Editable = std::function<bool(int col, int row)>;

    // `grid` must outlive the model.
    TextGridModel(TextGrid& grid, Editable editable, QObject* parent = nullptr);

    // Tells the views what changed in the grid since the last publish.
    void publish();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // A typed text into an editable cell; a text equal to the cell's changes
    // nothing and reports nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The user typed into a cell (grid coordinates); the grid holds it already.
    void cellEdited(int col, int row);

private:
    TextGrid& m_grid;
    Editable m_editable;
    int m_published = 0; // data rows the views know of
};

// A grid of a HEX editor page: column widths, row height, the grids' colours,
// and Enter handed to the page after the cell editor's text was committed, so
// the page's step sees what was typed. The current cell stays where it was
// when the page's step removed rows, as far as the grid still reaches.
class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(TextGrid& grid, std::initializer_list<int> widths, TextGridModel::Editable editable,
             std::function<void()> onEnter, QWidget* parent = nullptr);

    TextGridModel* gridModel() const { return m_model; }
    // After a step of the page: shows what it changed.
    void publish() { m_model->publish(); }

    // Table coordinates (row 0 is the grid's data row 1); -1 for no current cell.
    int rowCount() const { return m_model->rowCount(); }
    int columnCount() const { return m_model->columnCount(); }
    int currentRow() const { return currentIndex().row(); }
    int currentColumn() const { return currentIndex().column(); }
    void setCurrentCell(int row, int col) { setCurrentIndex(m_model->index(row, col)); }

    // The current cell in grid coordinates (row 1 when there is none).
    GridPosition position() const;
    // Moves the cursor; a column of -1 keeps the current column.
    void moveTo(GridPosition to);
    // Opens the cell editor at `at`.
    void editCell(GridPosition at);
    // Scrolls so that grid row `row` is the top row.
    void scrollToTop(int row);

private:
    TextGridModel* m_model;
    GridPosition m_kept;
    bool m_keptValid = false;
};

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
