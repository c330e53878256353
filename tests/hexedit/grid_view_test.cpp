/*
 * Tests GridView and its TextGridModel over a TextGrid of 100 data rows. publish() must tell the
 * view only the rows that changed, report appended rows as one insertion, and report removals or
 * clearing as a model reset. Typed text must land in the grid, reported in grid coordinates. Table
 * rows are grid rows minus one because grid row 0 is the header. Other tests cover the header, the
 * cursor across removals, moves in grid coordinates and the Enter callback.
 */
#include "hexedit/grid_view.h"

#include "tests/hexedit/grid_cells.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

constexpr int kRows = 100;

// A grid of kRows data rows; column 0 holds the row's number, and only
// column 1 can be typed over.
class GridViewTest : public ::testing::Test {
protected:
    // Row 1 exists with the grid, so only rows 2 to kRows are appended. Column 0 gets each row's
    // number, so a test can tell rows apart after a removal.
    GridViewTest() : grid(3, {"No.", "Name", "Value"}) {
        for (int row = 1; row <= kRows; ++row) {
            if (row > 1)
                grid.appendRow();
            grid.setCell(0, row, std::to_string(row));
        }
        // The arguments are the column widths, a rule letting only column 1 be typed over, and a
        // callback counting Enter presses that reach the page.
        view = std::make_unique<GridView>(
            grid, std::initializer_list<int>{30, 100, 60}, [](int col, int) { return col == 1; },
            [this] { ++enters; });
        // Publishing once here brings the model in step with the grid. The spies in each test then
        // see only what later publish calls emit.
        view->publish();
    }

    TextGrid grid;
    std::unique_ptr<GridView> view;
    int enters = 0;
};

struct PublishCase {
    const char* step;
    std::function<void(TextGrid&)> apply;
    // Table rows of the one dataChanged, or -1 for none.
    int changedFirst;
    int changedLast;
    // Table rows inserted, or -1 for none.
    int insertedFirst;
    int insertedLast;
    // True when publish must reset the model instead of signalling row changes.
    bool reset;
};

void PrintTo(const PublishCase& c, std::ostream* os) {
    *os << c.step;
}

class GridViewPublishTest : public GridViewTest,
                            public ::testing::WithParamInterface<PublishCase> {};

TEST_P(GridViewPublishTest, TellsTheViewOnlyWhatChanged) {
    const PublishCase& c = GetParam();
    TextGridModel* model = view->gridModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    c.apply(grid);
    view->publish();

    if (c.changedFirst < 0) {
        EXPECT_EQ(changed.count(), 0);
    } else {
        ASSERT_EQ(changed.count(), 1);
        // Each dataChanged covers whole rows, from column 0 to the last column 2.
        const auto first = changed[0][0].value<QModelIndex>();
        const auto last = changed[0][1].value<QModelIndex>();
        EXPECT_EQ(first.row(), c.changedFirst);
        EXPECT_EQ(last.row(), c.changedLast);
        EXPECT_EQ(first.column(), 0);
        EXPECT_EQ(last.column(), 2);
    }
    if (c.insertedFirst < 0) {
        EXPECT_EQ(inserted.count(), 0);
    } else {
        ASSERT_EQ(inserted.count(), 1);
        // rowsInserted carries parent, first and last, so its arguments 1 and 2 are the row range.
        EXPECT_EQ(inserted[0][1].toInt(), c.insertedFirst);
        EXPECT_EQ(inserted[0][2].toInt(), c.insertedLast);
    }
    EXPECT_EQ(reset.count(), c.reset ? 1 : 0);
    // Whatever was told, the view shows the grid.
    ASSERT_EQ(view->rowCount(), grid.dataRowCount());
    // Whatever was signalled, every cell in the view must equal the grid, so a wrong signal that
    // still shows the right data passes only if the counts above also hold.
    for (int row = 1; row <= grid.lastRow(); ++row)
        for (int col = 0; col < grid.columnCount(); ++col)
            ASSERT_EQ(cellText(view.get(), row - 1, col).toStdString(), grid.cell(col, row))
                << "row " << row << " column " << col;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GridViewPublishTest,
    ::testing::Values(
        PublishCase{"nothing", [](TextGrid&) {}, -1, -1, -1, -1, false},
        PublishCase{"one cell of row 50", [](TextGrid& g) { g.setCell(2, 50, "7"); }, 49, 49, -1,
                    -1, false},
        PublishCase{"rows 3 and 5",
                    [](TextGrid& g) {
                        // Two scattered rows, set out of order, are merged into one dataChanged
                        // over table rows 2 to 4, even though row 4 is untouched.
                        g.setCell(1, 5, "e");
                        g.setCell(1, 3, "c");
                    },
                    2, 4, -1, -1, false},
        PublishCase{"two rows appended, one filled",
                    [](TextGrid& g) {
                        g.appendRow();
                        // Text set in a freshly appended row is covered by the insertion of table
                        // rows 100 to 101, with no separate dataChanged.
                        g.setCell(1, g.appendRow(), "new");
                    },
                    -1, -1, 100, 101, false},
        PublishCase{"the last row changed and a row appended",
                    [](TextGrid& g) {
                        // Grid row 100 changed shows as table row 99, and the appended grid row
                        // 101 is inserted as table row 100.
                        g.setCell(1, kRows, "last");
                        g.appendRow();
                    },
                    99, 99, 100, 100, false},
        PublishCase{"a row removed", [](TextGrid& g) { g.removeRow(10); }, -1, -1, -1, -1, true},
        PublishCase{"the data cleared", [](TextGrid& g) { g.clearData(); }, -1, -1, -1, -1, true}));

TEST_F(GridViewTest, TypedTextGoesIntoTheGridAndIsReportedInGridCoordinates) {
    QSignalSpy edited(view->gridModel(), &TextGridModel::cellEdited);
    QSignalSpy changed(view->gridModel(), &QAbstractItemModel::dataChanged);

    EXPECT_TRUE(typeIntoCell(view.get(), 4, 1, QStringLiteral("K")));
    EXPECT_EQ(grid.cell(1, 5), "K");
    ASSERT_EQ(edited.count(), 1);
    // cellEdited carries column then grid row, so typing in table row 4 reports row 5.
    EXPECT_EQ(edited[0][0].toInt(), 1);
    EXPECT_EQ(edited[0][1].toInt(), 5);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 4);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 4);

    // The same text again changes nothing and reports nothing.
    EXPECT_TRUE(typeIntoCell(view.get(), 4, 1, QStringLiteral("K")));
    EXPECT_EQ(edited.count(), 1);
    // Neither signal is sent again when the text is unchanged.
    EXPECT_EQ(changed.count(), 1);

    // A cell that cannot be typed over keeps its text.
    EXPECT_FALSE(cellEditable(view.get(), 4, 0));
    EXPECT_FALSE(typeIntoCell(view.get(), 4, 0, QStringLiteral("99")));
    // The model refuses the edit for column 0 because the view's rule allows only column 1. The
    // grid keeps its "5".
    EXPECT_EQ(grid.cell(0, 5), "5");
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(GridViewTest, HeaderIsTheGridsHeaderRow) {
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(view->model()->headerData(col, Qt::Horizontal).toString().toStdString(),
                  grid.cell(col, 0));
}

TEST_F(GridViewTest, CursorKeepsItsCellWhenRowsAreRemoved) {
    struct Case {
        int currentRow; // table rows
        int removed;    // grid row
        int keptRow;
    };
    // The cursor keeps its table row index across a removal where it can. After the first case the
    // grid has 99 rows, so table row 98 is the last; removing another row leaves 98 rows and the
    // cursor falls back to the new last row, 97.
    for (const Case c : {Case{20, 5, 20}, Case{98, 10, 97}}) {
        SCOPED_TRACE(c.currentRow);
        view->setCurrentCell(c.currentRow, 2);
        grid.removeRow(c.removed);
        view->publish();
        EXPECT_EQ(view->currentRow(), c.keptRow);
        EXPECT_EQ(view->currentColumn(), 2);
    }
}

TEST_F(GridViewTest, PositionAndMovesAreInGridCoordinates) {
    EXPECT_EQ(view->position(), (GridPosition{1, 1})) << "no current cell";
    // moveTo and position use grid rows, so grid row 30 is table row 29.
    view->moveTo({2, 30});
    EXPECT_EQ(view->currentRow(), 29);
    EXPECT_EQ(view->position(), (GridPosition{2, 30}));
    view->moveTo({-1, 31});
    EXPECT_EQ(view->position(), (GridPosition{2, 31})) << "column -1 keeps the column";
}

TEST_F(GridViewTest, EnterGoesToThePageWithTheEditorsTextCommitted) {
    view->show();
    view->setFocus();
    view->moveTo({1, 3});
    view->editCell({1, 3});
    QLineEdit* editor = nullptr;
    for (auto* open : view->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible())
            editor = open;
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));
    // Return in an open editor both commits its text to grid row 3 and reaches the page's callback
    // once.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(grid.cell(1, 3), "typed");

    // Enter with no editor open goes to the page as well.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(enters, 2);
}

} // namespace
