/*
 * Drives HexEdSettingsPage through its buttons and its sgVars grid view, with a HexEditorPage as
 * the ConstantListSink the page sends definitions to. Tests type into cells through the model as
 * an editor would. They then compare page->grid() with what the view shows, and read back the
 * settings file, the dialogs the fixture records and the editor's constant list. The cases cover
 * add, Enter, delete, load, save with row checks, sending to the list, map import and the status
 * panels.
 */
#include "hexedit/hex_ed_settings_page.h"

#include "app/ini_file.h"
#include "hexedit/definitions.h"
#include "hexedit/hex_editor_page.h"
#include "tests/hexedit/grid_cells.h"
#include "tests/hexedit/hexedit_test_util.h"
#include "tests/support/page_fixture.h"

#include <QTest>

namespace {

class HexEdSettingsPageTest : public PageTest<HexEdSettingsPage> {
protected:
    void SetUp() override {
        // The editor is built before makePage because the page is handed it as its sink. TearDown
        // lets the fixture tear down first and releases the editor only afterwards.
        editor = std::make_unique<HexEditorPage>(services);
        makePage(static_cast<ConstantListSink*>(editor.get()));
    }
    void TearDown() override {
        PageTest::TearDown();
        editor.reset();
    }

    // Types into a cell as the user leaves it after editing.
    void type(int row, int col, const QString& text) {
        // The row is a grid row; the view's table row is one less.
        ASSERT_TRUE(typeIntoCell(page->sgVars, row - 1, col, text))
            << "row " << row << " column " << col << " cannot be typed over";
    }

    // Rows named by the user, one after the other, through "添加".
    void addNamedRows(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            page->btnVarsAdd->click();
            // Add leaves the cursor on the row it filled, so currentRow()+1 is that row's grid
            // row.
            type(page->sgVars->currentRow() + 1, VarCol::Name, QString::fromUtf8(name));
        }
    }

    // Takes a grid row and returns every cell the view shows for it, for comparison with rowCells.
    std::vector<std::string> tableRow(int row) {
        std::vector<std::string> cells;
        for (int col = 0; col < page->sgVars->columnCount(); ++col)
            cells.push_back(cellText(page->sgVars, row - 1, col).toStdString());
        return cells;
    }

    std::unique_ptr<HexEditorPage> editor;
};

TEST_F(HexEdSettingsPageTest, AddOnAFreshPageFillsTheFirstRowAsARamRow) {
    // Save starts disabled on a fresh page, and a single Add enables it.
    EXPECT_FALSE(page->btnVarsSave->isEnabled());
    page->btnVarsAdd->click();

    const std::vector<std::string> expected{"1", "", "0000", "0", "char", "1", "Hex", "RAM"};
    EXPECT_EQ(rowCells(page->grid(), 1), expected);
    EXPECT_EQ(tableRow(1), expected);
    EXPECT_EQ(page->sgVars->rowCount(), 1);
    EXPECT_TRUE(page->btnVarsSave->isEnabled());
    EXPECT_EQ(page->sgVars->currentColumn(), VarCol::Name);
}

TEST_F(HexEdSettingsPageTest, EnterOnARowWithoutANameResetsItAsACodeRow) {
    const char* typed[] = {"1", "", "ABCD", "9", "int", "4", "Bin", "RAM"};
    for (int col = 0; col < VarCol::Count; ++col)
        type(1, col, QString::fromUtf8(typed[col]));
    // The cursor sits on the Address column, so the test also shows Enter moving it back to Name.
    page->sgVars->setCurrentCell(0, VarCol::Address);

    // The row has no name, so Enter resets it to defaults with CODE memory instead of appending.
    // The view keeps one row.
    QTest::keyClick(page->sgVars, Qt::Key_Return);

    const std::vector<std::string> expected{"1", "", "0000", "0", "char", "1", "Hex", "CODE"};
    EXPECT_EQ(rowCells(page->grid(), 1), expected);
    EXPECT_EQ(tableRow(1), expected);
    EXPECT_EQ(page->sgVars->rowCount(), 1);
    EXPECT_EQ(page->sgVars->currentColumn(), VarCol::Name);
    EXPECT_TRUE(page->btnVarsSave->isEnabled());
}

TEST_F(HexEdSettingsPageTest, EnterOnTheLastNamedRowAppendsARamRow) {
    addNamedRows({"K"});
    // "K" is named on the last row, so Enter appends an unnamed RAM row and moves to its Name
    // cell, table row 1.
    QTest::keyClick(page->sgVars, Qt::Key_Return);

    ASSERT_EQ(page->sgVars->rowCount(), 2);
    EXPECT_EQ(tableRow(2),
              (std::vector<std::string>{"2", "", "0000", "0", "char", "1", "Hex", "RAM"}));
    EXPECT_EQ(page->sgVars->currentRow(), 1);
    EXPECT_EQ(page->sgVars->currentColumn(), VarCol::Name);
}

struct RowCheckCase {
    const char* address;
    const char* length;
    // The message is compared with the error dialog's text.
    const char* message; // empty: the row is saved
    int column;
};

void PrintTo(const RowCheckCase& c, std::ostream* os) {
    *os << "address '" << c.address << "' length '" << c.length << "'";
}

class HexEdSettingsRowCheckTest : public HexEdSettingsPageTest,
                                  public ::testing::WithParamInterface<RowCheckCase> {};

TEST_P(HexEdSettingsRowCheckTest, SaveChecksAddressAndLength) {
    const RowCheckCase& c = GetParam();
    addNamedRows({"K"});
    type(1, VarCol::Address, QString::fromUtf8(c.address));
    type(1, VarCol::Length, QString::fromUtf8(c.length));
    // The cursor is moved away from the checked columns, so a fault must move it to the faulty
    // column on table row 0.
    page->sgVars->setCurrentCell(0, VarCol::Value);

    page->btnVarsSave->click();

    IniFile ini(state.settingsPath);
    // An empty message means the save succeeds. With "none" as the default, a missing key would
    // not match the typed value.
    if (*c.message == '\0') {
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(ini.readString("K", "Address", "none"), c.address);
        EXPECT_EQ(ini.readString("K", "Length", "none"), c.length);
        return;
    }
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(page->sgVars->currentColumn(), c.column);
    EXPECT_EQ(page->sgVars->currentRow(), 0);
    EXPECT_FALSE(ini.sectionExists("K"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexEdSettingsRowCheckTest,
    ::testing::Values(RowCheckCase{"0100", "10", "", 0}, // ten bytes, decimal
                      RowCheckCase{"1F", "2", "", 0},    // hexadecimal address
                      RowCheckCase{"0100", "1F", "Please input an avail length.", VarCol::Length},
                      RowCheckCase{"", "1", "Please input an avail address.", VarCol::Address},
                      RowCheckCase{"0x10", "1", "Please input an avail address.",
                                   VarCol::Address}));

TEST_F(HexEdSettingsPageTest, LoadMergesStoredNamesIntoTheGrid) {
    writeSettings("[Constants]\r\nA=1\r\nB=2\r\n[A]\r\nAddress=0100\r\nLength=2\r\n"
                  "[B]\r\nAddress=0200\r\nLength=4\r\n");
    addNamedRows({"B"});
    page->btnVarsAdd->click(); // an empty row 2
    // Save is disabled by hand so that the test can see Load enable it again.
    page->btnVarsSave->setEnabled(false);

    page->btnVarsLoad->click();

    // "B" keeps its RAM memory from Add while its address and length come from the file. "A" fills
    // the empty row 2 as a CODE row.
    EXPECT_EQ(dataRows(page->grid()), (Rows{{"1", "B", "0200", "0", "char", "4", "Hex", "RAM"},
                                            {"2", "A", "0100", "0", "char", "2", "Hex", "CODE"}}));
    EXPECT_EQ(tableRow(2), rowCells(page->grid(), 2));
    EXPECT_TRUE(page->btnVarsSave->isEnabled());
}

TEST_F(HexEdSettingsPageTest, DeleteOfRowTwoOfFourMovesTheRestUp) {
    addNamedRows({"a", "b", "c", "d"});
    // Table row 1 is grid row 2, "b".
    page->sgVars->setCurrentCell(1, VarCol::Name);

    page->btnVarsDelete->click();

    // The rows below move up and are renumbered, and Save stays enabled.
    ASSERT_EQ(page->sgVars->rowCount(), 3);
    EXPECT_EQ(tableRow(1)[0], "1");
    EXPECT_EQ(tableRow(1)[1], "a");
    EXPECT_EQ(tableRow(2)[0], "2");
    EXPECT_EQ(tableRow(2)[1], "c");
    EXPECT_EQ(tableRow(3)[0], "3");
    EXPECT_EQ(tableRow(3)[1], "d");
    EXPECT_TRUE(page->btnVarsSave->isEnabled());
}

TEST_F(HexEdSettingsPageTest, DeletingTheOnlyRowClearsItAndDisablesSaving) {
    addNamedRows({"a"});
    // Deleting the only row clears its cells instead of removing it, and with nothing left to save
    // the Save button is disabled.
    page->btnVarsDelete->click();

    EXPECT_EQ(page->sgVars->rowCount(), 1);
    EXPECT_EQ(tableRow(1), std::vector<std::string>(8));
    EXPECT_FALSE(page->btnVarsSave->isEnabled());
}

TEST_F(HexEdSettingsPageTest, SendToListFillsTheEditorsListUpToAFaultyRow) {
    addNamedRows({"A", "B", "C"});
    type(2, VarCol::Name, QStringLiteral("  ")); // blanks only: no name once trimmed
    type(1, VarCol::Address, QStringLiteral("01A0"));
    type(1, VarCol::Length, QStringLiteral("3"));
    page->sgVars->setCurrentCell(2, VarCol::Value);
    EXPECT_FALSE(editor->btnFetch->isEnabled());

    // Row 1, with its typed address and length, reaches the editor's list before the blank row 2
    // stops the send with an error dialog. Having a constant listed enables the editor's fetch
    // button.
    page->btnToFetch->click();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Need constant name."));
    EXPECT_EQ(page->sgVars->currentColumn(), VarCol::Name);
    EXPECT_EQ(page->sgVars->currentRow(), 2);
    ASSERT_EQ(editor->lvConstants->topLevelItemCount(), 1);
    const QTreeWidgetItem* item = editor->lvConstants->topLevelItem(0);
    EXPECT_EQ(item->text(0), QStringLiteral("1"));
    EXPECT_EQ(item->text(1), QStringLiteral("A"));
    EXPECT_EQ(item->text(2), QStringLiteral("01A0"));
    EXPECT_EQ(item->text(3), QStringLiteral("3"));
    EXPECT_TRUE(editor->btnFetch->isEnabled());
}

// A grid of one row without a name sends nothing: the editor's list stays
// empty and "读取变量" stays disabled.
TEST_F(HexEdSettingsPageTest, SendToListWithOneUnnamedRowDoesNothing) {
    for (const char* name : {"", "   "}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        // Clear then Add each round, so the grid holds exactly one row whose name is empty or only
        // blanks.
        page->btnVarsClear->click();
        page->btnVarsAdd->click();
        type(1, VarCol::Name, QString::fromUtf8(name));
        ASSERT_EQ(page->grid().dataRowCount(), 1);

        page->btnToFetch->click();

        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_EQ(editor->lvConstants->topLevelItemCount(), 0);
        EXPECT_FALSE(editor->btnFetch->isEnabled());
    }
}

const char* const kIccMap = "Area                     Addr   Size   Decimal Bytes (Attributes)\r\n"
                            "                             lit   0054   0014 =     20. bytes\r\n"
                            "    0054  __lit_start\r\n"
                            "    0054  _table\r\n"
                            "    0064  _limits\r\n"
                            "    0068  __lit_end\r\n";

TEST_F(HexEdSettingsPageTest, MapImportTakesAllOrOnlyTheDisplayedNames) {
    const std::string map = dir.file("app.mp");
    writeFileBytes(map, kIccMap);

    // The next open-file dialog answers with this map's path.
    dialogs.answerOpen(QString::fromStdString(map));
    page->btnReadFromMap->click();
    // The expected rows show how the map is read. Names starting with two underscores are skipped,
    // and one leading underscore is dropped. Each size is the gap to the next address: 0064-0054
    // is 16 bytes, giving Array/Struct, and 0068-0064 is 4, giving long.
    EXPECT_EQ(dataRows(page->grid()),
              (Rows{{"1", "table", "0054", "0", "Array/Struct", "16", "Hex", "CODE"},
                    {"2", "limits", "0064", "0", "long", "4", "Hex", "CODE"}}));
    EXPECT_TRUE(page->btnVarsSave->isEnabled());
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].request.defaultExt, QStringLiteral("map"));

    // Only rows already named: "limits" is updated, nothing is added.
    page->btnVarsClear->click();
    addNamedRows({"limits"});
    // With displayed-only checked, "limits" is updated from the map, while "table", not in the
    // grid, is ignored.
    page->rbVarDisplayedOnly->setChecked(true);
    dialogs.answerOpen(QString::fromStdString(map));
    page->btnReadFromMap->click();
    EXPECT_EQ(dataRows(page->grid()),
              (Rows{{"1", "limits", "0064", "0", "long", "4", "Hex", "CODE"}}));
    EXPECT_EQ(tableRow(1), rowCells(page->grid(), 1));
}

TEST_F(HexEdSettingsPageTest, MapThatCannotBeOpenedShowsItsPathAndReason) {
    const std::string missing = dir.file("missing.map");
    dialogs.answerOpen(QString::fromStdString(missing));
    // The grid keeps its single empty row and Save stays disabled.
    page->btnReadVarsFromMap->click();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QString::fromStdString(missing)));
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QStringLiteral("Error Openning MAP File!")));
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(page->sgVars->rowCount(), 1);
    EXPECT_FALSE(page->btnVarsSave->isEnabled());
}

TEST_F(HexEdSettingsPageTest, StatusShowsTheHexFile) {
    state.HexFileName = "/tmp/a.hex";
    // The status shows the page title in panel 0, a single blank in panel 1 and the HEX file path
    // in panel 3.
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], QStringLiteral("Zantrel之---HEX 变量设置"));
    EXPECT_EQ(panels.texts[1], QStringLiteral(" "));
    EXPECT_EQ(panels.texts[3], QStringLiteral("HEX File: /tmp/a.hex"));
}

} // namespace
