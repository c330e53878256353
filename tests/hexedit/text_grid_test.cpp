/*
 * Checks that TextGrid::takeChanges reports which rows' text changed since the previous take, as a
 * first and last row plus a flag for removed rows. Each case starts from fourRows, applies one
 * step, and compares the report. A second take must then come back empty, so each take also resets
 * the record.
 */
#include "hexedit/text_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Header and data rows 1 to 4, each holding its number in column 0.
TextGrid fourRows() {
    // Row 0 is the header and the grid starts with data row 1, so the loop appends only for rows 2
    // to 4.
    TextGrid grid(2, {"No.", "Name"});
    for (int row = 1; row <= 4; ++row) {
        if (row > 1)
            grid.appendRow();
        grid.setCell(0, row, std::to_string(row));
    }
    // Dropping the setup's own changes lets each case see only the rows its step touches.
    grid.takeChanges();
    return grid;
}

struct ChangeCase {
    const char* step;
    std::function<void(TextGrid&)> apply;
    // A value of -1 in firstRow and lastRow means no row's text is expected to have changed.
    int firstRow;
    int lastRow;
    bool rowsRemoved;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.step;
}

class TextGridChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(TextGridChanges, NameTheRowsAStepChanged) {
    const ChangeCase& c = GetParam();
    TextGrid grid = fourRows();
    c.apply(grid);
    const TextGrid::Changes changes = grid.takeChanges();
    EXPECT_EQ(changes.firstRow, c.firstRow);
    EXPECT_EQ(changes.lastRow, c.lastRow);
    EXPECT_EQ(changes.rowsRemoved, c.rowsRemoved);
    EXPECT_EQ(changes.any(), c.firstRow >= 0 || c.rowsRemoved);
    // Taken once: the next step starts from nothing.
    EXPECT_FALSE(grid.takeChanges().any());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TextGridChanges,
    ::testing::Values(
        ChangeCase{"nothing", [](TextGrid&) {}, -1, -1, false},
        ChangeCase{"one cell", [](TextGrid& g) { g.setCell(1, 3, "x"); }, 3, 3, false},
        ChangeCase{"the text a cell holds", [](TextGrid& g) { g.setCell(0, 2, "2"); }, -1, -1,
                   false},
        ChangeCase{"cells of two rows",
                   [](TextGrid& g) {
                       // Row 4 is written before row 2 and the span is still 2 to 4, so the report
                       // does not depend on the order of writes.
                       g.setCell(1, 4, "b");
                       g.setCell(1, 2, "a");
                   },
                   2, 4, false},
        ChangeCase{"the header", [](TextGrid& g) { g.setCell(1, 0, "Label"); }, 0, 0, false},
        ChangeCase{"a cell outside the grid", [](TextGrid& g) { g.setCell(1, 9, "x"); }, -1, -1,
                   false},
        // Appended rows are told by the row count; only their text is a change.
        ChangeCase{"an empty row appended", [](TextGrid& g) { g.appendRow(); }, -1, -1, false},
        ChangeCase{"a row appended and filled",
                   [](TextGrid& g) { g.setCell(0, g.appendRow(), "5"); }, 5, 5, false},
        ChangeCase{"a row cleared", [](TextGrid& g) { g.clearRow(2); }, 2, 2, false},
        ChangeCase{"an empty row cleared",
                   [](TextGrid& g) {
                       g.clearRow(2);
                       g.takeChanges();
                       // Clearing the same row again after the first clear was taken changes no
                       // text, so nothing is reported.
                       g.clearRow(2);
                   },
                   -1, -1, false},
        ChangeCase{"a row removed", [](TextGrid& g) { g.removeRow(2); }, -1, -1, true},
        ChangeCase{"the data cleared", [](TextGrid& g) { g.clearData(); }, 1, 1, true},
        ChangeCase{"the only row removed",
                   [](TextGrid& g) {
                       // Row 1 still exists after clearData, since setCell on it counts. Removing
                       // that sole row is expected to report row 1 as changed, with no removal.
                       g.clearData();
                       g.setCell(0, 1, "1");
                       g.takeChanges();
                       g.removeRow(1);
                   },
                   1, 1, false},
        ChangeCase{"one row's data cleared",
                   [](TextGrid& g) {
                       g.clearData();
                       g.setCell(0, 1, "1");
                       g.takeChanges();
                       g.clearData();
                   },
                   1, 1, false}));

} // namespace
