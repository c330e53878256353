/*
 * Drives the symbol picker dialog directly, then the ELF and map import buttons on the hex-editor
 * settings page and on the serial terminal page. Fixture files are chosen through the faked
 * open-file dialog. The picker is answered by a callback handed to the page's SymbolImporter, and
 * the tests wait until the importer is no longer busy. They then read back grid rows or page
 * variables and the messages recorded by the fake dialogs. Failures must produce one error message
 * and leave the grid with only its empty first row.
 */
#include "hexedit/hex_ed_settings_page.h"
#include "serial/serial_terminal_page.h"
#include "symbols/symbol_importer.h"
#include "symbols/symbol_picker.h"

#include "app/port_tables.h"
#include "hexedit/definitions.h"
#include "tests/support/page_fixture.h"
#include "tests/support/wait_until.h"
#include "tests/symbols/symbol_fixtures.h"

#include <QTest>

namespace {

// Reads the Name column of each row the proxy shows, so the result follows the current filter,
// memory choice and sort order.
QStringList shownNames(const SymbolPickerDialog& d) {
    QStringList names;
    for (int row = 0; row < d.proxy()->rowCount(); ++row)
        names << d.proxy()->index(row, SymbolTableModel::Name).data().toString();
    return names;
}

// The dialog is given the parsed fixture, its file name and RAM as the memory to show first.
TEST(SymbolPicker, FiltersChecksAndReturnsThePicked) {
    SymbolPickerDialog d(symtest::readFixture("avr_dwarf2.elf"), "avr_dwarf2.elf",
                         SymbolMemory::Ram);
    // RAM first: the table in flash and the EEPROM value are not shown.
    EXPECT_FALSE(shownNames(d).contains("flash_table"));
    EXPECT_FALSE(shownNames(d).contains("ee_value"));
    EXPECT_TRUE(shownNames(d).contains("cal.gain[2]"));
    EXPECT_FALSE(d.lSymbolNotes->text().isEmpty()); // the bit fields

    // The filter text is typed in mixed case yet matches lowercase names, so matching ignores
    // case; the whole cal.gain array with its three elements is shown.
    QTest::keyClicks(d.edSymbolFilter, "Cal.Gain");
    EXPECT_EQ(shownNames(d),
              (QStringList{"cal.gain", "cal.gain[0]", "cal.gain[1]", "cal.gain[2]"}));
    d.btnSymbolCheckShown->click();
    EXPECT_TRUE(d.lSymbolCount->text().contains(QStringLiteral("已选4个")));

    // Clearing the filter and choosing memory index 0 brings flash_table into view; the four
    // cal.gain checks made earlier remain.
    d.edSymbolFilter->clear();
    d.cbSymbolMemory->setCurrentIndex(0);
    EXPECT_TRUE(shownNames(d).contains("flash_table"));
    const QModelIndex flash = d.proxy()->index(
        static_cast<int>(shownNames(d).indexOf("flash_table")), SymbolTableModel::Name);
    // Checking through the proxy goes through its setData, as a click on the check box would.
    EXPECT_TRUE(d.proxy()->setData(flash, Qt::Checked, Qt::CheckStateRole));

    QStringList picked;
    for (const ProgramSymbol& s : d.pickedSymbols())
        picked << QString::fromStdString(s.name);
    // The picked list puts flash_table before the cal.gain entries, and entries checked while
    // hidden or shown in another memory view are all returned.
    EXPECT_EQ(picked, (QStringList{"flash_table", "cal.gain", "cal.gain[0]", "cal.gain[1]",
                                   "cal.gain[2]"}));

    // A click on a header sorts; addresses sort as numbers.
    d.tvSymbols->sortByColumn(SymbolTableModel::Address, Qt::DescendingOrder);
    // Descending by address puts the highest address first, which holds only if addresses compare
    // as numbers, not as text.
    EXPECT_EQ(shownNames(d).first(), "unset_buffer[11]");
}

// Picks by filter text and checks what is shown, as a user would.
std::function<int(SymbolPickerDialog&)> pickShown(const QString& filter,
                                                  std::optional<int> memoryIndex = {}) {
    // Captures filter and memoryIndex by value, so the returned callback outlives the caller's
    // arguments. It accepts the dialog with whatever got checked.
    return [=](SymbolPickerDialog& d) {
        if (memoryIndex)
            d.cbSymbolMemory->setCurrentIndex(*memoryIndex);
        d.edSymbolFilter->setText(filter);
        d.btnSymbolCheckShown->click();
        return static_cast<int>(QDialog::Accepted);
    };
}

class HexSettingsSymbolsTest : public PageTest<HexEdSettingsPage> {
protected:
    void SetUp() override { makePage(); }

    // Clicks `button`; the picker, when it comes, is answered by `answer`.
    void importWith(QPushButton* button, std::function<int(SymbolPickerDialog&)> answer) {
        button->click();
        SymbolImporter* importer = page->findChild<SymbolImporter*>();
        ASSERT_NE(importer, nullptr);
        importer->runPicker = std::move(answer);
        ASSERT_TRUE(waitUntil([&] { return !importer->busy(); }));
        QCoreApplication::processEvents();
    }

    // Cells of row r in columns 0..7: caption, name, offset, value, type, length, radix and
    // memory.
    std::vector<std::string> row(int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 8; ++c)
            cells.push_back(page->grid().cell(c, r));
        return cells;
    }
};

// Filter "table" matches both flash_table and table with their elements; in address order they
// fill rows 1..14.
TEST_F(HexSettingsSymbolsTest, PickedSymbolsBecomeRows) {
    dialogs.answerOpen(QString::fromStdString(symtest::fixturePath("avr_dwarf4.elf")));
    importWith(page->btnReadFromElf, pickShown("table"));
    // In address order: flash_table and its 8 elements, then table and its 4.
    ASSERT_EQ(page->grid().lastRow(), 14);
    EXPECT_EQ(row(1), (std::vector<std::string>{"1", "flash_table", "0068", "0", "Array/Struct",
                                                "8", "Hex", "CODE"}));
    EXPECT_EQ(row(2)[1], "flash_table[0]");
    EXPECT_EQ(row(10),
              (std::vector<std::string>{"10", "table", "0138", "0", "long", "4", "Hex", "RAM"}));
    EXPECT_EQ(row(14),
              (std::vector<std::string>{"14", "table[3]", "013B", "0", "char", "1", "Hex", "RAM"}));
    EXPECT_TRUE(page->btnVarsSave->isEnabled());
    EXPECT_TRUE(dialogs.shown().empty());
}

// An ELF chosen in the map readers' file dialog opens the picker, showing
// program memory for constants.
TEST_F(HexSettingsSymbolsTest, AnElfInTheMapDialog) {
    dialogs.answerOpen(QString::fromStdString(symtest::fixturePath("arm_dwarf4.elf")));
    importWith(page->btnReadFromMap, pickShown(""));
    // An empty filter checks every shown symbol; the offset "8000048" keeps all its digits beyond
    // four.
    ASSERT_EQ(page->grid().lastRow(), 9); // the table and its elements
    EXPECT_EQ(row(1)[1], "flash_table");
    EXPECT_EQ(row(1)[2], "8000048");
    EXPECT_EQ(row(1)[7], "CODE");
}

// A GNU-layout map is read without the picker, so no importWith is needed; every row is RAM, and
// one row must be cal at 20000034 with length 20.
TEST_F(HexSettingsSymbolsTest, GnuLayoutOnTheMapButtons) {
    page->rbGNU->click();
    dialogs.answerOpen(QString::fromStdString(symtest::fixturePath("arm_sections.map")));
    page->btnReadVarsFromMap->click();
    bool cal = false;
    for (int r = 1; r <= page->grid().lastRow(); ++r) {
        EXPECT_EQ(row(r)[7], "RAM");
        cal |= row(r)[1] == "cal" && row(r)[2] == "20000034" && row(r)[5] == "20";
    }
    EXPECT_TRUE(cal);
    EXPECT_TRUE(dialogs.shown().empty());

    // A map of another layout says so.
    const std::string icc = dir.file("icc.mp");
    // Two lines in another map layout make the reader show exactly one message naming the expected
    // GNU ld layout.
    writeFileBytes(icc, "__bss_start\r\n 0060  _a\r\n");
    dialogs.answerOpen(QString::fromStdString(icc));
    page->btnReadVarsFromMap->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains("GNU ld"));
}

TEST_F(HexSettingsSymbolsTest, FailuresAreShown) {
    const struct {
        const char* file;
        const char* says;
    } cases[] = {{"avr_stripped.elf", "strip"}, {"no such.elf", "no such.elf"}};
    // Neither a stripped ELF nor a missing file may open the picker: the callback fails the test
    // if called. Each gives one error message and leaves the grid unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.clear();
        dialogs.answerOpen(QString::fromStdString(symtest::fixturePath(c.file)));
        importWith(page->btnReadFromElf, [](SymbolPickerDialog&) {
            ADD_FAILURE() << "no picker expected";
            return static_cast<int>(QDialog::Rejected);
        });
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_TRUE(dialogs.shown()[0].text.contains(c.says))
            << dialogs.shown()[0].text.toStdString();
        EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
        EXPECT_EQ(page->grid().lastRow(), 1);
        EXPECT_EQ(page->grid().cell(VarCol::Name, 1), "");
    }
}

// Reports no serial or parallel ports, so the terminal page is built with empty port lists.
class NoPorts : public PortEnumerator {
public:
    std::vector<PortInfo> serialPorts() const override { return {}; }
    std::vector<PortInfo> parallelPorts() const override { return {}; }
};

class SerialSymbolsTest : public PageTest<SerialTerminalPage> {
protected:
    // Type and radix lists go into state before makePage, so the page is built with them.
    void SetUp() override {
        state.typeList = makeTypeList();
        state.radixList = makeRadixList();
        makePage(ports);
    }
    void importWith(QPushButton* button, std::function<int(SymbolPickerDialog&)> answer) {
        button->click();
        SymbolImporter* importer = page->findChild<SymbolImporter*>();
        ASSERT_NE(importer, nullptr);
        importer->runPicker = std::move(answer);
        ASSERT_TRUE(waitUntil([&] { return !importer->busy(); }));
        QCoreApplication::processEvents();
    }
    NoPorts ports;
};

TEST_F(SerialSymbolsTest, PickedSymbolsBecomeVariables) {
    dialogs.answerOpen(QString::fromStdString(symtest::fixturePath("avr_dwarf2.elf")));
    // The callback both checks the memory view shown first and picks every symbol whose name
    // contains "cal.".
    importWith(page->btnReadElf, [](SymbolPickerDialog& d) {
        // RAM is what the picker shows first here.
        EXPECT_EQ(d.cbSymbolMemory->currentText(), "RAM");
        d.edSymbolFilter->setText("cal.");
        d.btnSymbolCheckShown->click();
        return static_cast<int>(QDialog::Accepted);
    });
    const auto& vars = page->variables();
    ASSERT_FALSE(vars.empty());
    EXPECT_EQ(vars[0].name, "cal.gain");
    EXPECT_EQ(vars[0].type, "Array/Struct");
    const auto scale = std::find_if(vars.begin(), vars.end(),
                                    [](const VariableLine& v) { return v.name == "cal.scale"; });
    ASSERT_NE(scale, vars.end());
    EXPECT_EQ(scale->type, "float");
    EXPECT_EQ(scale->offset, "0132"); // no memory-map start applied yet
    // The variable list view shows one top-level item per stored variable.
    EXPECT_EQ(page->lvCOMVars->topLevelItemCount(), static_cast<int>(vars.size()));
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].title, "变量添加");
    EXPECT_TRUE(
        dialogs.shown()[0].text.startsWith(QString::number(vars.size()) + "条变量被添加! "));
}

// "读MAP" given an ELF file takes the same road.
TEST_F(SerialSymbolsTest, AnElfInTheMapDialog) {
    dialogs.answerOpen(QString::fromStdString(symtest::fixturePath("arm_big_endian.elf")));
    // Memory index 0 and filter "i_" pick only big-endian integers, all of which are refused, so
    // zero are added.
    importWith(page->btnReadMap, pickShown("i_", 0));
    // Big-endian integers are refused with the reason; nothing else was picked.
    EXPECT_TRUE(page->variables().empty());
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith("0条变量被添加! "));
    EXPECT_TRUE(dialogs.shown()[0].text.contains("i_int"));
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("大端")));
}

} // namespace
