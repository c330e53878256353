/*
 * Checks the symbol table model and its filter proxy: the formatted column values, check states
 * and the order of checked symbols, numeric and case-insensitive sorting, and name and memory
 * filters whose check and uncheck actions touch only the rows on show. Every test starts from the
 * same four sample symbols.
 */
#include "symbols/symbol_table_model.h"

#include <gtest/gtest.h>

namespace {

// The addresses are out of order, one name is capitalised and one entry is a part, so sorting,
// case handling and checking of members can all be tested.
std::vector<ProgramSymbol> sample() {
    return {
        {"gain", 0x100, 2, "int", ValueKind::Signed, SymbolMemory::Ram, false},
        {"table", 0x20, 8, "uint8_t[8]", ValueKind::Bytes, SymbolMemory::Code, false},
        {"Offset", 0x1000, 4, "long", ValueKind::Signed, SymbolMemory::Ram, false},
        {"cal.gain[2]", 0x104, 2, "word_t", ValueKind::Unsigned, SymbolMemory::Ram, true},
    };
}

// Reads the Name column in row order, so it shows the order of both the model and the proxy.
QStringList names(const QAbstractItemModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, SymbolTableModel::Name).data().toString();
    return out;
}

TEST(SymbolTableModel, ColumnsAndChecks) {
    SymbolTableModel model;
    model.setSymbols(sample());
    ASSERT_EQ(model.rowCount(), 4);
    // Addresses are shown with 0x and at least four hex digits.
    EXPECT_EQ(model.index(1, SymbolTableModel::Address).data().toString(), "0x0020");
    EXPECT_EQ(model.index(2, SymbolTableModel::Address).data().toString(), "0x1000");
    EXPECT_EQ(model.index(1, SymbolTableModel::Size).data().toString(), "8");
    EXPECT_EQ(model.index(1, SymbolTableModel::Type).data().toString(), "uint8_t[8]");
    EXPECT_EQ(model.index(1, SymbolTableModel::Memory).data().toString(), "CODE");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);

    // Part entries can be checked just as whole objects can.
    EXPECT_TRUE(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.checkedCount(), 2u);
    const auto checked = model.checkedSymbols();
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0].name, "gain"); // in the file's order, not the clicks'
    EXPECT_EQ(checked[1].name, "cal.gain[2]");
}

TEST(SymbolFilterModel, SortsNumbersAsNumbers) {
    SymbolTableModel model;
    model.setSymbols(sample());
    SymbolFilterModel proxy(&model);
    proxy.sort(SymbolTableModel::Address, Qt::AscendingOrder);
    // The addresses in order are 0x20, 0x100, 0x104 and 0x1000.
    EXPECT_EQ(names(proxy), (QStringList{"table", "gain", "cal.gain[2]", "Offset"}));
    proxy.sort(SymbolTableModel::Size, Qt::DescendingOrder);
    EXPECT_EQ(names(proxy).first(), "table");
    proxy.sort(SymbolTableModel::Name, Qt::AscendingOrder);
    // Names sort without regard to case. Otherwise the capital O would put Offset first.
    EXPECT_EQ(names(proxy), (QStringList{"cal.gain[2]", "gain", "Offset", "table"}));
}

TEST(SymbolFilterModel, FiltersAndChecksWhatIsShown) {
    SymbolTableModel model;
    model.setSymbols(sample());
    SymbolFilterModel proxy(&model);
    // The filter ignores surrounding spaces and case, so " GAIN " matches both gain and
    // cal.gain[2].
    proxy.setNameFilter(" GAIN ");
    EXPECT_EQ(names(proxy), (QStringList{"gain", "cal.gain[2]"}));
    // Only the two rows on show are checked.
    proxy.setShownChecked(true);
    EXPECT_EQ(model.checkedCount(), 2u);

    proxy.setNameFilter("");
    proxy.setMemoryFilter(SymbolMemory::Code);
    EXPECT_EQ(names(proxy), (QStringList{"table"}));
    // Only table is on show, so one more check brings the count to three.
    proxy.setShownChecked(true);
    EXPECT_EQ(model.checkedCount(), 3u);

    proxy.setMemoryFilter(std::nullopt);
    // Case-insensitive "o" matches only Offset among the four names.
    proxy.setNameFilter("o");
    EXPECT_EQ(names(proxy), (QStringList{"Offset"}));
    proxy.setNameFilter("");
    // With no filter every row is on show, so unchecking clears all three checks.
    proxy.setShownChecked(false);
    EXPECT_EQ(model.checkedCount(), 0u);
}

} // namespace
