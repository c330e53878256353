/*
 * Shows a page's TextGrid in a QTableView through a model that reads cells straight from the grid
 * instead of copying them. Page steps change the grid and then call publish, which turns the
 * grid's collected changes into dataChanged, inserted rows or a full reset. Typing goes the other
 * way: setData writes the grid, publishes, then emits cellEdited. GridView adds the fixed look and
 * keeps the cursor across resets. It hands Enter to the page through a delegate while an editor is
 * open and through an event filter otherwise.
 */
#include "hexedit/grid_view.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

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

// ---- the model --------------------------------------------------------------

TextGridModel::TextGridModel(TextGrid& grid, Editable editable, QObject* parent)
    : QAbstractTableModel(parent), m_grid(grid), m_editable(std::move(editable)),
      m_published(grid.dataRowCount()) {
    // Changes pending at construction are dropped because m_published already counts every row;
    // otherwise the first publish would report them again.
    m_grid.takeChanges();
}

void TextGridModel::publish() {
    const TextGrid::Changes changes = m_grid.takeChanges();
    const int rows = m_grid.dataRowCount();
    // A removal or a shrinking grid resets the whole model, because the rows the views know can no
    // longer be matched to what remains. The reset then sets m_published to the new count.
    if (changes.rowsRemoved || rows < m_published) {
        beginResetModel();
        m_published = rows;
        endResetModel();
        return;
    }
    // Grid row 0 is the header row, so a change that starts there repaints the header labels.
    if (changes.firstRow == 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_grid.columnCount() - 1);
    // Table rows of the changed data rows that the views already show; rows
    // beyond them arrive as inserted rows below.
    const int first = std::max(changes.firstRow, 1) - 1;
    // Example: with 5 rows published, grid rows 4 to 7 changed and 7 rows now, table rows 3 to 4
    // get dataChanged and table rows 5 to 6 are inserted below.
    const int last = std::min(changes.lastRow, m_published) - 1;
    // A firstRow below 0 means no cell changed. first > last when every changed row is new.
    if (changes.firstRow >= 0 && first <= last)
        emit dataChanged(index(first, 0), index(last, m_grid.columnCount() - 1));
    if (rows > m_published) {
        beginInsertRows({}, m_published, rows - 1);
        m_published = rows;
        endInsertRows();
    }
}

int TextGridModel::rowCount(const QModelIndex& parent) const {
    // The row count follows m_published, not the grid, so views never see rows the grid gained
    // before the next publish.
    return parent.isValid() ? 0 : m_published;
}

int TextGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_grid.columnCount();
}

QVariant TextGridModel::data(const QModelIndex& index, int role) const {
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() ||
        index.row() >= m_published)
        return {};
    // Display and edit show the same text; the table row is shifted by one past the header.
    return QString::fromStdString(m_grid.cell(index.column(), index.row() + 1));
}

bool TextGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_published ||
        !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int col = index.column();
    const int row = index.row() + 1;
    std::string text = value.toString().toStdString();
    // Equal text returns true but emits no cellEdited, so an editor closed without typing starts
    // no page step.
    if (text == m_grid.cell(col, row))
        return true;
    m_grid.setCell(col, row, std::move(text));
    // Publishing before the signal lets the views show the new text before the page's slot acts on
    // it.
    publish();
    emit cellEdited(col, row);
    return true;
}

Qt::ItemFlags TextGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // When no callback is given, no cell is editable.
    if (m_editable && m_editable(index.column(), index.row() + 1))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TextGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_grid.columnCount())
        return QCoreApplication::translate("GridHeaders", m_grid.cell(section, 0).c_str());
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- the view ---------------------------------------------------------------

GridView::GridView(TextGrid& grid, std::initializer_list<int> widths,
                   TextGridModel::Editable editable, std::function<void()> onEnter, QWidget* parent)
    : QTableView(parent), m_model(new TextGridModel(grid, std::move(editable), this)) {
    setModel(m_model);
    // A step that removes rows resets the model; the cursor keeps its cell.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The position is saved before the reset because the reset clears the current index.
        m_keptValid = currentIndex().isValid();
        if (m_keptValid)
            m_kept = position();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_keptValid && rowCount() > 0)
            setCurrentCell(std::min(m_kept.row - 1, rowCount() - 1), m_kept.col);
        m_keptValid = false;
    });

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(18);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    int col = 0;
    for (int width : widths)
        setColumnWidth(col++, width);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Moving the cursor does not open an editor: the pages move it after
    // their steps and the user's typing starts one.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, windowsColour(14609391));
    setPalette(colours);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; border: 1px solid gray; }")
            .arg(windowsColour(15717318).name()));

    // The delegate gets a copy of onEnter and the filter takes the original, so both run the same
    // page step.
    setItemDelegate(new EnterKeyDelegate(this, onEnter));
    installEventFilter(new EnterKeyFilter(this, std::move(onEnter)));
}

GridPosition GridView::position() const {
    const QModelIndex at = currentIndex();
    if (!at.isValid())
        return {1, 1};
    return {at.column(), at.row() + 1};
}

void GridView::moveTo(GridPosition to) {
    // Example: {-1, 4} keeps the current column (column 0 when there is none) and selects table
    // row 3.
    const int col = to.col < 0 ? std::max(currentColumn(), 0) : to.col;
    setCurrentCell(to.row - 1, col);
}

void GridView::editCell(GridPosition at) {
    // Grid coordinates become table coordinates by dropping the header row.
    edit(m_model->index(at.row - 1, at.col));
}

void GridView::scrollToTop(int row) {
    scrollTo(m_model->index(row - 1, 0), QAbstractItemView::PositionAtTop);
}

// ---- Enter ------------------------------------------------------------------

bool EnterKeyDelegate::eventFilter(QObject* object, QEvent* event) {
    if (isEnterKey(event)) {
        if (auto* editor = qobject_cast<QWidget*>(object)) {
            emit commitData(editor);
            // The text is committed before the editor closes, so m_onEnter below sees the typed
            // value in the grid.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        m_onEnter();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool EnterKeyFilter::eventFilter(QObject* object, QEvent* event) {
    if (isEnterKey(event)) {
        // Enter on the view itself, with no editor open, goes straight to the page and is
        // consumed.
        m_onEnter();
        return true;
    }
    return QObject::eventFilter(object, event);
}
