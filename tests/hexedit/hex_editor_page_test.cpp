/*
 * Drives the HEX constant editor page through its own widgets: load a HEX file, define constants
 * in the grid, fetch their values, edit them, then apply and save. The fixture gives each test a
 * fresh working folder and a 32,768-byte ROM buffer, and builds the page only after both exist.
 * Scripted dialogs answer the open, save and message prompts in the order they are queued, and
 * record every dialog asked for and every message shown, so tests check file contents and messages
 * alike. Later fixtures cover saved projects, which tie a ROM size, a HEX file and a constant list
 * together in the settings file, and the main window's close sequence.
 */
#include "hexedit/hex_editor_page.h"

#include "app/file_work.h"
#include "app/ini_file.h"
#include "hexbin/intel_hex.h"
#include "hexedit/constant_editor.h"
#include "tests/hexedit/grid_cells.h"
#include "tests/hexedit/hexedit_test_util.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/page_fixture.h"
#include "tests/support/wait_until.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <vector>

namespace {

// Error message boxes on load and apply paths carry this English title; the failed-save test
// expects a different title, so titles are not the same on every path.
const QString kErrorTitle = QStringLiteral("Error");

// An image of `size` bytes counting up from 0, with `patches` put in.
std::vector<uint8_t> image(size_t size, std::initializer_list<std::pair<size_t, uint8_t>> patches) {
    // Each byte holds its own index cut to eight bits, so a test can predict any value from the
    // address alone, for example byte 0x10 reads 16.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    // Patches are applied after the counting fill, so a patched byte replaces the counted one; if
    // an index is patched twice, the later patch wins.
    for (auto [at, value] : patches)
        bytes[at] = value;
    return bytes;
}

// Reads a saved HEX file back for comparison with image(): ReadHexImage is given a scratch path
// next to the file, the read must report no error, and the buffer is cut to the loaded length so
// that the comparison also checks the length.
std::vector<uint8_t> readHexFile(const std::string& path, uint32_t& loaded) {
    // The 64 KiB buffer must cover every address in the files read back here; the reader fills it
    // up to LoadedLength.
    std::vector<uint8_t> bytes(0x10000);
    const HexImageResult r = ReadHexImage(path, bytes, path + ".bin");
    EXPECT_EQ(r.error, HexImageError::None);
    loaded = r.LoadedLength;
    bytes.resize(loaded);
    return bytes;
}

// The HEX image reader leaves its scratch copy in the working directory, so
// every test works in its own folder.
class HexEditorPageTest : public PageTest<HexEditorPage> {
protected:
    // The working directory is switched before makePage, so scratch copies made by any load land
    // in this test's folder.
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        // RomSize and the allocated buffer must exist before makePage, because the page shows the
        // size at once (see the first test).
        state.RomSize = 32768;
        ASSERT_TRUE(state.RomImage.allocate(state.RomSize));
        makePage();
    }
    // The base TearDown runs first; the old directory is restored only after it.
    void TearDown() override {
        PageTest::TearDown();
        std::filesystem::current_path(m_oldDir);
    }

    // formatHexImage turns the bytes into HEX text, and the file is placed inside the test folder.
    std::string writeHex(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.file(name);
        writeFileBytes(path, formatHexImage(bytes));
        return path;
    }

    // Rows are counted from 1, as in the grid's first column, and are turned into view rows from
    // 0. The assert fails with the row and column when the cell refuses typing, for example the
    // name column in display mode.
    void type(int row, int col, const QString& text) {
        ASSERT_TRUE(typeIntoCell(page->sgConstants, row - 1, col, text))
            << "row " << row << " column " << col << " cannot be typed over";
    }

    // One definition typed as the user does: "添加变量" opens the name
    // cell's editor, then address and length are typed over.
    void define(int row, const char* name, const char* address, const char* length) {
        // The add button must put the current row at `row`, so definitions have to be made in
        // order 1, 2, 3 and so on.
        page->btnConstAdd->click();
        ASSERT_EQ(page->sgConstants->currentRow(), row - 1);
        QLineEdit* editor = nullptr;
        // Of the viewport's line edits, the last one that is visible is taken as the open cell
        // editor.
        for (auto* open : page->sgConstants->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr) << "no cell editor opened";
        editor->setText(QString::fromUtf8(name));
        page->sgConstants->setCurrentCell(row - 1, ConstCol::Address); // commits the name
        // Letting pending events run makes the committed name settle before the other cells are
        // typed over.
        QCoreApplication::processEvents();
        type(row, ConstCol::Address, QString::fromUtf8(address));
        type(row, ConstCol::Length, QString::fromUtf8(length));
    }

    // The open answer is queued before the click because the dialog is asked for inside the
    // button's handler.
    void loadHex(const std::string& path) {
        dialogs.answerOpen(QString::fromStdString(path));
        page->btnConstLoadHex->click();
        waitForFileWork();
    }

    // "应用修改": the save runs off the GUI thread too.
    void apply() {
        page->btnConstApply->click();
        waitForFileWork();
    }

    // HEX files are read and saved off the GUI thread; the page is disabled
    // meanwhile.
    void waitForFileWork() {
        // When nothing was started, for example after a cancelled dialog or a refusal, there is
        // nothing to wait for and no disabled state to check.
        if (!page->fileWork().busy())
            return;
        EXPECT_FALSE(page->isEnabled());
        // Signal spies are made on the page's runner; wait() runs the event loop until finished
        // arrives or kWaitTimeoutMs passes.
        QSignalSpy finished(&page->fileWork(), &FileWorkRunner::finished);
        ASSERT_TRUE(finished.wait(kWaitTimeoutMs)) << "the HEX read or save did not end";
        // Once the work has ended, the page must be enabled again.
        EXPECT_TRUE(page->isEnabled());
    }

    // Takes a row counted from 1, like type().
    QString cell(int row, int col) { return cellText(page->sgConstants, row - 1, col); }

    // Keeps only the text of each message shown, in order, dropping title, icon and buttons.
    std::vector<QString> messages() {
        std::vector<QString> texts;
        for (const auto& shown : dialogs.shown())
            texts.push_back(shown.text);
        return texts;
    }

    std::filesystem::path m_oldDir;
};

// Before any definition exists, fetch, apply, list delete and save are off, while loading a list
// is on. The grid holds one empty row.
TEST_F(HexEditorPageTest, StartsInDefinitionModeWithTheRomSizeShown) {
    EXPECT_EQ(page->neRomSize->text(), QStringLiteral("32768"));
    EXPECT_FALSE(page->btnFetch->isEnabled());
    EXPECT_FALSE(page->btnConstApply->isEnabled());
    EXPECT_FALSE(page->btnConstDelList->isEnabled());
    EXPECT_FALSE(page->btnConstSave->isEnabled());
    EXPECT_TRUE(page->btnConstLoad->isEnabled());
    EXPECT_EQ(page->sgConstants->rowCount(), 1);
    EXPECT_EQ(page->lvConstants->topLevelItemCount(), 0);

    // Panel 0 carries the page title, and panel 3 the HEX file label with no name after it,
    // because nothing is loaded.
    page->showStatus(panels);
    EXPECT_EQ(panels.texts[0], QStringLiteral("Zantrel之---HEX 变量编辑器"));
    EXPECT_EQ(panels.texts[3], QStringLiteral("HEX File: "));
}

TEST_F(HexEditorPageTest, FetchWithoutAnImageAsksForOneAndFailsWhenCancelled) {
    define(1, "K", "0010", "1");
    EXPECT_TRUE(page->btnFetch->isEnabled());

    // No open answer is queued, so the scripted dialog returns no path.
    page->btnFetch->click(); // the open dialog is cancelled

    // Fetch asks for a HEX file itself when none is loaded; a cancelled dialog counts as a failed
    // load and shows one error.
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].kind, ScriptedDialogs::Asked::Open);
    EXPECT_EQ(dialogs.asked()[0].request.defaultExt, QStringLiteral("Hex"));
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("Failure loading HEX file.")});
    EXPECT_EQ(dialogs.shown()[0].title, kErrorTitle);
    EXPECT_FALSE(page->fetched());
    EXPECT_EQ(cell(1, ConstCol::Name), QStringLiteral("K"));
    // The failed fetch leaves the definition row alone and adds nothing to the list.
    EXPECT_EQ(page->lvConstants->topLevelItemCount(), 0);
}

TEST_F(HexEditorPageTest, OneByteConstantIsShownEditedSavedAndReadBack) {
    // A 32-byte image whose byte 0x10 is 0xFF.
    const std::string in = writeHex("in.hex", image(32, {{0x10, 0xFF}}));
    loadHex(in);
    EXPECT_TRUE(page->hexLoaded());
    EXPECT_EQ(page->loadedLength(), 32u);
    EXPECT_EQ(state.HexFileName, in);
    EXPECT_EQ(panels.texts[3], QStringLiteral("HEX File: ") + QString::fromStdString(in));

    define(1, "K", "0010", "1");
    EXPECT_TRUE(page->btnFetch->isEnabled());
    page->btnFetch->click();

    ASSERT_TRUE(page->fetched());
    // Columns are number, name, address (hex), value, length and format. 0xFF is shown in decimal
    // as 255.
    EXPECT_EQ(dataRows(page->grid()), (Rows{{"1", "K", "0010", "255", "1", "Dec"}}));
    EXPECT_EQ(cell(1, ConstCol::Value), QStringLiteral("255"));
    // The fetch puts the definition into the list and switches to display mode, where adding is
    // off and saving is on.
    ASSERT_EQ(page->lvConstants->topLevelItemCount(), 1);
    EXPECT_FALSE(page->btnConstAdd->isEnabled());
    EXPECT_TRUE(page->btnConstSave->isEnabled());
    // Only the value can be typed over in display mode.
    EXPECT_TRUE(cellEditable(page->sgConstants, 0, ConstCol::Value));
    EXPECT_FALSE(cellEditable(page->sgConstants, 0, ConstCol::Name));

    // Any typed value marks the page modified and turns on apply.
    type(1, ConstCol::Value, QStringLiteral("17"));
    EXPECT_TRUE(page->modified());
    EXPECT_TRUE(page->btnConstApply->isEnabled());

    const std::string out = dir.file("out.hex");
    dialogs.answerSave(QString::fromStdString(out));
    // Apply stores the value and then asks where to save.
    apply();

    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("Complete!")});
    EXPECT_FALSE(page->modified());
    EXPECT_FALSE(page->btnConstApply->isEnabled());
    EXPECT_EQ(state.HexFileName, out);
    // After a save, the test expects a different label before the file name in panel 3 than after
    // a load.
    EXPECT_EQ(panels.texts[3], QStringLiteral("HEX文件: ") + QString::fromStdString(out));
    uint32_t loaded = 0;
    // Decimal 17 is saved as 0x11 at 0x10; every other byte of the image is unchanged.
    EXPECT_EQ(readHexFile(out, loaded), image(32, {{0x10, 0x11}}));
}

// An image above 64 KiB with linear address records: a constant in it and
// one behind its last byte are saved into the loaded file, which keeps every
// other line; a second save patches what the first wrote.
TEST_F(HexEditorPageTest, SaveIsTheLoadedFileWithTheEditsPutIn) {
    const std::string in = dir.file("in.hex");
    // Standard Intel HEX: a type-04 record sets the upper 16 address bits to 0, four data bytes
    // follow at 0, then a second type-04 record sets the upper bits to 0x0001.
    const std::string head = ":020000040000FA\r\n"
                             ":0400000001020304F2\r\n"
                             ":020000040001F9\r\n";
    // The four bytes 11 22 33 44 therefore lie at 0x10000 to 0x10003, followed by the end-of-file
    // record.
    writeFileBytes(in, head + ":040000001122334452\r\n:00000001FF\r\n");
    // The ROM size is raised to 128 KiB before the load, because the size is taken at load time
    // and the default 32 KiB could not hold addresses above 0x10000.
    page->neRomSize->setText(QStringLiteral("131072"));
    loadHex(in);
    ASSERT_TRUE(messages().empty());
    // The loaded length is the highest address plus one: 0x10003 + 1 = 0x10004.
    EXPECT_EQ(page->loadedLength(), 0x10004u);
    define(1, "hi", "10002", "1");
    define(2, "beyond", "10030", "2");
    page->btnFetch->click();
    // "hi" at 0x10002 reads 0x33 = 51. "beyond" starts past the loaded length, so its header row
    // has no value and its two element rows, 3 and 4, read 0.
    ASSERT_EQ(dataRows(page->grid()), (Rows{{"1", "hi", "10002", "51", "1", "Dec"},
                                            {"2", "beyond", "10030", "", "2", "Dec"},
                                            {"", "", "        [0]", "0", "", ""},
                                            {"", "", "        [1]", "0", "", ""}}));
    // A value typed with the 0x prefix is taken as hex.
    type(1, ConstCol::Value, QStringLiteral("0x7F"));
    type(3, ConstCol::Value, QStringLiteral("1"));
    type(4, ConstCol::Value, QStringLiteral("2"));

    const std::string out = dir.file("out.hex");
    dialogs.answerSave(QString::fromStdString(out));
    apply();
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("Complete!")});
    // Only the data line holding 0x10002 changes, with its checksum. The two bytes of "beyond"
    // come as a new record at offset 0030, still under the 0x0001 upper address, placed just
    // before the end-of-file record.
    EXPECT_EQ(readFileBytes(out),
              head + ":0400000011227F4406\r\n:020030000102CB\r\n:00000001FF\r\n");

    type(1, ConstCol::Value, QStringLiteral("16"));
    const std::string again = dir.file("again.hex");
    dialogs.answerSave(QString::fromStdString(again));
    apply();
    // Decimal 16 becomes 0x10 in the same line, and the record for "beyond" appears once, not
    // twice.
    EXPECT_EQ(readFileBytes(again),
              head + ":040000001122104475\r\n:020030000102CB\r\n:00000001FF\r\n");
    EXPECT_EQ(state.HexFileName, again);
}

TEST_F(HexEditorPageTest, ElementValuesKeepTheirLowEightBits) {
    // A 16-byte counting image.
    loadHex(writeHex("in.hex", image(16, {})));
    define(1, "W", "0004", "3");
    page->btnFetch->click();
    // A length of 3 gives a header row with no value, followed by one row per element, reading
    // bytes 4, 5 and 6.
    ASSERT_EQ(dataRows(page->grid()), (Rows{{"1", "W", "0004", "", "3", "Dec"},
                                            {"", "", "        [0]", "4", "", ""},
                                            {"", "", "        [1]", "5", "", ""},
                                            {"", "", "        [2]", "6", "", ""}}));
    type(2, ConstCol::Value, QStringLiteral("0x7F"));
    // Worked values: 300 mod 256 = 44 = 0x2C, and -1 keeps its low eight bits, 0xFF.
    type(3, ConstCol::Value, QStringLiteral("300"));
    type(4, ConstCol::Value, QStringLiteral("-1"));

    const std::string out = dir.file("out.hex");
    dialogs.answerSave(QString::fromStdString(out));
    apply();

    uint32_t loaded = 0;
    EXPECT_EQ(readHexFile(out, loaded), image(16, {{4, 0x7F}, {5, 0x2C}, {6, 0xFF}}));
}

// A value that is not a number stops apply with a message before any save dialog, puts the cursor
// on the value column and leaves the page modified.
TEST_F(HexEditorPageTest, BadValueStopsBeforeTheSaveDialog) {
    loadHex(writeHex("in.hex", image(16, {})));
    define(1, "K", "0002", "1");
    page->btnFetch->click();
    type(1, ConstCol::Value, QStringLiteral("12x"));

    apply();

    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("Please input an avail value.")});
    // The single dialog asked for is the open dialog of the load.
    EXPECT_EQ(dialogs.asked().size(), 1u); // only the open dialog of the load
    EXPECT_EQ(page->sgConstants->currentColumn(), ConstCol::Value);
    EXPECT_TRUE(page->modified());
}

TEST_F(HexEditorPageTest, ConstantBeyondTheRomIsShownAsMissingAndRefused) {
    // A 64-byte ROM, so valid addresses run from 0x00 to 0x3F, while the loaded image covers only
    // the first 32.
    page->neRomSize->setText(QStringLiteral("64"));
    loadHex(writeHex("in.hex", image(32, {})));
    define(1, "IN", "0001", "1");
    define(2, "OUT", "003F", "2"); // its second byte lies at 0x40
    page->btnFetch->click();

    // "OUT" needs bytes 0x3F and 0x40, and 0x40 is past the ROM, so its value shows "--". "IN" at
    // 0x01 reads 1.
    EXPECT_EQ(dataRows(page->grid()),
              (Rows{{"1", "IN", "0001", "1", "1", "Dec"}, {"2", "OUT", "003F", "--", "2", "Dec"}}));
    type(1, ConstCol::Value, QStringLiteral("9"));
    apply();

    // Apply is refused with one error naming the constant and the ROM size, and no save dialog
    // follows.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const QString text = dialogs.shown()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("OUT"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("64"))) << text.toStdString();
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(dialogs.asked().size(), 1u);
    // The valid edit of IN (9) is not stored either, so the refusal comes before any byte is
    // written.
    EXPECT_EQ(state.RomImage.data()[1], 1) << "nothing is stored when the apply is refused";
    EXPECT_TRUE(page->btnConstApply->isEnabled());
}

// Saving into a folder that does not exist fails after apply has already stored the edit in the
// ROM buffer.
TEST_F(HexEditorPageTest, FailedSaveKeepsTheEdits) {
    const std::string in = writeHex("in.hex", image(16, {}));
    loadHex(in);
    define(1, "K", "0002", "1");
    page->btnFetch->click();
    type(1, ConstCol::Value, QStringLiteral("99"));

    const std::string out = dir.file("no-such-folder/out.hex");
    dialogs.answerSave(QString::fromStdString(out));
    apply();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    // This failure carries its own title and names the path it could not write.
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("错误"));
    EXPECT_TRUE(dialogs.shown()[0].text.contains(QString::fromStdString(out)));
    EXPECT_TRUE(page->modified());
    EXPECT_TRUE(page->btnConstApply->isEnabled());
    // The file name in the state stays the one loaded, and the page stays modified, so the edit
    // can be saved again.
    EXPECT_EQ(state.HexFileName, in);
    EXPECT_EQ(state.RomImage.data()[2], 99);
}

// Clearing in display mode with unsaved edits asks OK/Cancel first. Cancel leaves the values and
// the mode as they were.
TEST_F(HexEditorPageTest, ClearingUnsavedEditsAsksFirst) {
    loadHex(writeHex("in.hex", image(16, {})));
    define(1, "K", "0002", "1");
    page->btnFetch->click();
    type(1, ConstCol::Value, QStringLiteral("7"));

    dialogs.answerMessage(MsgResult::Cancel);
    page->btnConstClear->click();
    ASSERT_EQ(messages(),
              std::vector<QString>{QStringLiteral("Data seems not saved, clear anyway?")});
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Info"));
    EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(page->fetched());
    EXPECT_EQ(cell(1, ConstCol::Value), QStringLiteral("7"));

    // OK goes back to definition mode with one empty row. The list keeps the constant that the
    // fetch merged in, and fetch is on again because the list is not empty.
    dialogs.answerMessage(MsgResult::Ok);
    page->btnConstClear->click();
    EXPECT_FALSE(page->fetched());
    EXPECT_FALSE(page->modified());
    EXPECT_EQ(dataRows(page->grid()), (Rows{{"", "", "", "", "", ""}}));
    EXPECT_EQ(page->lvConstants->topLevelItemCount(), 1);
    EXPECT_TRUE(page->btnFetch->isEnabled());
    EXPECT_TRUE(page->btnConstAdd->isEnabled());
    EXPECT_FALSE(page->btnConstApply->isEnabled());
}

TEST_F(HexEditorPageTest, MergeUpdatesANameTheListHolds) {
    // The settings list already holds B at index 0.
    writeSettings("[Constants]\r\nB=0\r\n[B]\r\nAddress=0200\r\nLength=4\r\n");
    page->btnConstLoad->click();
    ASSERT_TRUE(page->btnFetch->isEnabled());
    define(1, "A", "0100", "2");
    define(2, "B", "0300", "1");

    // Save is off in definition mode, so it is turned on by hand to test the merge on its own.
    page->btnConstSave->setEnabled(true);
    page->btnConstSave->click();

    // B keeps its place and takes the grid's address and length; A, which is new, is appended.
    // List numbers count from 1, while settings indexes count from 0.
    EXPECT_EQ(page->list().items(),
              (std::vector<ConstantItem>{{"1", "B", "0300", "1"}, {"2", "A", "0100", "2"}}));
    IniFile ini(state.settingsPath);
    EXPECT_EQ(ini.readSectionPairs("Constants"),
              (std::vector<std::pair<std::string, std::string>>{{"B", "0"}, {"A", "1"}}));
    EXPECT_EQ(ini.readString("A", "Address", ""), "0100");
}

TEST_F(HexEditorPageTest, DeletingListedConstantsRemovesThemFromTheSettingsAtOnce) {
    // Three listed constants with no Length keys.
    writeSettings("[Constants]\r\nA=0\r\nB=1\r\nC=2\r\n[A]\r\nAddress=0001\r\n"
                  "[B]\r\nAddress=0002\r\n[C]\r\nAddress=0003\r\n");
    page->btnConstLoad->click();
    // A and C are selected, B is left.
    page->lvConstants->topLevelItem(0)->setSelected(true);
    page->lvConstants->topLevelItem(2)->setSelected(true);
    EXPECT_TRUE(page->btnConstDelList->isEnabled());

    page->btnConstDelList->click();

    // The one left is renumbered 1, and its length shows "1" although no Length key exists for it.
    EXPECT_EQ(page->list().items(), (std::vector<ConstantItem>{{"1", "B", "0002", "1"}}));
    // The delete button goes off because no item is selected after the removal.
    EXPECT_FALSE(page->btnConstDelList->isEnabled());
    IniFile ini(state.settingsPath);
    EXPECT_EQ(ini.readSection("Constants"), std::vector<std::string>{"B"});
    EXPECT_FALSE(ini.sectionExists("A"));
    EXPECT_FALSE(ini.sectionExists("C"));
    EXPECT_TRUE(ini.sectionExists("B"));
}

TEST_F(HexEditorPageTest, DisplayModeEnterMovesDownAndDoubleClickBringsAConstantToTheTop) {
    // Rows worked out: A takes row 1; B, 40 long, takes a header and 40 element rows (2 to 42); C
    // takes row 43; D, 20 long, takes 44 to 64, so 64 rows in all.
    writeSettings("[Constants]\r\nA=0\r\nB=1\r\nC=2\r\nD=3\r\n[A]\r\nAddress=0000\r\n"
                  "[B]\r\nAddress=0001\r\nLength=40\r\n[C]\r\nAddress=0029\r\n"
                  "[D]\r\nAddress=002A\r\nLength=20\r\n");
    loadHex(writeHex("in.hex", image(64, {})));
    page->btnConstLoad->click();
    page->btnFetch->click();
    ASSERT_EQ(page->sgConstants->rowCount(), 64);
    EXPECT_EQ(cell(43, ConstCol::Name), QStringLiteral("C"));

    page->sgConstants->setCurrentCell(2, ConstCol::Value);
    // In display mode, Return moves down one row and never adds a row.
    QTest::keyClick(page->sgConstants, Qt::Key_Return);
    EXPECT_EQ(page->sgConstants->currentRow(), 3);
    EXPECT_EQ(page->sgConstants->rowCount(), 64) << "display mode never adds rows";

    QTreeWidgetItem* c = page->lvConstants->topLevelItem(2);
    const QPoint at = page->lvConstants->visualItemRect(c).center();
    // A single click selects C in the list, which turns on the delete button.
    QTest::mouseClick(page->lvConstants->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(page->btnConstDelList->isEnabled());
    QTest::mouseDClick(page->lvConstants->viewport(), Qt::LeftButton, {}, at);
    // A double click scrolls the grid so that C's row (view row 42, row 43 counted from 1) is at
    // the top.
    EXPECT_EQ(page->sgConstants->rowAt(0), 42);
}

struct RomSizeCase {
    const char* text;
    // How the message starts; every refusal goes on to name the sizes allowed.
    const char* opening;
};

// The range allowed is 1 to 16,777,216. An empty field counts as zero, text with a letter is not a
// number, and negatives, 16,777,217 and an 11-digit value are out of range.
const RomSizeCase kBadRomSizes[] = {
    {"", "Size of ROM memory should not be zero. \n"},
    {"0", "Size of ROM memory should not be zero. \n"},
    {"12a", "ROM size \"12a\" is not a number."},
    {"-1", "ROM size -1 is out of range."},
    {"-32768", "ROM size -32768 is out of range."},
    {"16777217", "ROM size 16777217 is out of range."},
    {"99999999999", "ROM size 99999999999 is out of range."},
};

// A size that cannot be is refused before the file dialog and before the
// buffer is touched: the loaded image and its applied edits stay, and can
// still be saved.
TEST_F(HexEditorPageTest, RomSizeOutsideItsRangeIsRefusedKeepingTheImageAndItsEdits) {
    loadHex(writeHex("in.hex", image(32, {})));
    define(1, "K", "0002", "1");
    page->btnFetch->click();
    type(1, ConstCol::Value, QStringLiteral("99"));
    // With no save answer, the save dialog is cancelled, yet apply has already put 99 into the
    // buffer.
    dialogs.answerSave(std::nullopt);
    apply(); // applied, the save dialog cancelled
    ASSERT_EQ(state.RomImage.data()[2], 99);
    // Keeping the buffer pointer proves that a refused size neither reallocates nor frees the
    // image.
    const uint8_t* buffer = state.RomImage.data();

    for (const RomSizeCase& c : kBadRomSizes) {
        SCOPED_TRACE(c.text);
        // Each case starts with no queued answers and no recorded dialogs.
        dialogs.clear();
        page->neRomSize->setText(QString::fromUtf8(c.text));
        // OK on the unsaved-data question lets the click get as far as the size check.
        dialogs.answerMessage(MsgResult::Ok); // load over the unsaved edits
        page->btnConstLoadHex->click();
        // The question, then the refusal: exactly two messages.
        ASSERT_EQ(dialogs.shown().size(), 2u);
        EXPECT_EQ(dialogs.shown()[0].text,
                  QStringLiteral("The data maybe not saved. Load anyway?"));
        const QString text = dialogs.shown()[1].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.opening))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("from 1 to 16777216"))) << text.toStdString();
        EXPECT_EQ(dialogs.shown()[1].title, kErrorTitle);
        EXPECT_EQ(dialogs.shown()[1].icon, MsgIcon::Error);
        EXPECT_TRUE(dialogs.asked().empty()) << "no file dialog";
        // The size in the state, the buffer, its edit and the loaded and modified flags all
        // survive the refusal.
        EXPECT_EQ(state.RomSize, 32768);
        EXPECT_EQ(state.RomImage.data(), buffer);
        EXPECT_EQ(state.RomImage.data()[2], 99);
        EXPECT_TRUE(page->hexLoaded());
        EXPECT_TRUE(page->modified());
    }

    dialogs.clear();
    const std::string out = dir.file("out.hex");
    dialogs.answerSave(QString::fromStdString(out));
    // After every refusal, the edits still save against the 32 KiB image that was first loaded.
    apply();
    EXPECT_EQ(messages(), std::vector<QString>{QStringLiteral("Complete!")});
    uint32_t loaded = 0;
    EXPECT_EQ(readHexFile(out, loaded), image(32, {{2, 99}}));
}

TEST_F(HexEditorPageTest, LoadOverUnsavedEditsAsksAndACancelledDialogKeepsTheImage) {
    loadHex(writeHex("in.hex", image(16, {})));
    define(1, "K", "0002", "1");
    page->btnFetch->click();
    type(1, ConstCol::Value, QStringLiteral("77"));
    // A second image that differs only at byte 2.
    const std::string other = writeHex("other.hex", image(16, {{2, 0x55}}));

    dialogs.answerMessage(MsgResult::Cancel);
    dialogs.answerOpen(QString::fromStdString(other));
    // With unsaved edits, the load asks first; after Cancel, the queued open answer is never used.
    page->btnConstLoadHex->click();
    EXPECT_EQ(messages(),
              std::vector<QString>{QStringLiteral("The data maybe not saved. Load anyway?")});
    // The one dialog asked for is the open of the first load.
    EXPECT_EQ(dialogs.asked().size(), 1u) << "no file dialog after Cancel";
    EXPECT_TRUE(page->modified());

    // OK, then the file dialog is cancelled: the loaded image stays.
    dialogs.clear();
    dialogs.answerMessage(MsgResult::Ok);
    dialogs.answerOpen(std::nullopt);
    page->btnConstLoadHex->click();
    // A cancelled open dialog starts no file work and leaves the image, its length and the
    // modified flag as they were.
    EXPECT_FALSE(page->fileWork().busy());
    EXPECT_TRUE(page->hexLoaded());
    EXPECT_EQ(page->loadedLength(), 16u);
    EXPECT_EQ(state.RomImage.data()[3], 3);
    EXPECT_TRUE(page->modified());

    dialogs.answerMessage(MsgResult::Ok);
    dialogs.answerOpen(QString::fromStdString(other));
    page->btnConstLoadHex->click();
    waitForFileWork();
    // A completed load replaces the image, clears the modified flag and records the new file name.
    EXPECT_FALSE(page->modified());
    EXPECT_EQ(state.RomImage.data()[2], 0x55);
    EXPECT_EQ(state.HexFileName, other);
}

TEST_F(HexEditorPageTest, EntryThatDoesNotConvertEndsTheDisplayThere) {
    // B's Length is not a number.
    writeSettings("[Constants]\r\nA=0\r\nB=1\r\nC=2\r\n[A]\r\nAddress=0001\r\n"
                  "[B]\r\nAddress=0002\r\nLength=two\r\n[C]\r\nAddress=0003\r\n");
    loadHex(writeHex("in.hex", image(16, {})));
    page->btnConstLoad->click();
    page->btnFetch->click();

    // Fetch shows the generic error message and stops at B: A, already shown, stays, and nothing
    // after B appears.
    EXPECT_EQ(messages(),
              std::vector<QString>{QStringLiteral("程序产生异常！请检查输入数据的合理性！")});
    EXPECT_EQ(dataRows(page->grid()), (Rows{{"1", "A", "0001", "1", "1", "Dec"}}));
    // The page stays in definition mode, where a row of the entry's name can
    // put it right.
    EXPECT_FALSE(page->fetched());
    EXPECT_TRUE(page->btnConstAdd->isEnabled());
    EXPECT_TRUE(page->btnConstDel->isEnabled());
    EXPECT_FALSE(page->btnConstApply->isEnabled());
    EXPECT_TRUE(cellEditable(page->sgConstants, 0, ConstCol::Name));

    dialogs.clear();
    // A grid row for B with a valid length lets the next fetch get past B and reach C.
    define(2, "B", "0002", "1");
    page->btnFetch->click();
    EXPECT_TRUE(messages().empty());
    ASSERT_TRUE(page->fetched());
    EXPECT_EQ(dataRows(page->grid()), (Rows{{"1", "A", "0001", "1", "1", "Dec"},
                                            {"2", "B", "0002", "2", "1", "Dec"},
                                            {"3", "C", "0003", "3", "1", "Dec"}}));
    EXPECT_TRUE(page->btnConstApply->isEnabled());
}

// A value typed into a 4,096-byte array and Enter: the grid hears of the one
// row typed into and nothing else, so no more than that row is repainted.
TEST_F(HexEditorPageTest, EnterInALongArrayRepaintsOnlyTheRowTypedInto) {
    // One listed array of 4,096 bytes starting at 0.
    writeSettings("[Constants]\r\nTABLE=0\r\n[TABLE]\r\nAddress=0000\r\nLength=4096\r\n");
    loadHex(writeHex("in.hex", image(4096, {})));
    page->btnConstLoad->click();
    page->btnFetch->click();
    ASSERT_TRUE(page->fetched());
    // A header row plus 4,096 element rows.
    ASSERT_EQ(page->sgConstants->rowCount(), 4097);
    // The page is shown so that the cell editor can open and repaint.
    page->show();

    QAbstractItemModel* model = page->sgConstants->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);

    page->sgConstants->setFocus();
    // editCell and grid().cell take the column first and a row one above the view's row counted
    // from 0, so 2001 here names view row 2000.
    page->sgConstants->setCurrentCell(2000, ConstCol::Value);
    page->sgConstants->editCell({ConstCol::Value, 2001});
    QLineEdit* editor = nullptr;
    for (auto* open : page->sgConstants->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible())
            editor = open;
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    editor->setText(QStringLiteral("77"));
    // Return commits the editor and moves the cursor one row down, to view row 2001.
    QTest::keyClick(editor, Qt::Key_Return);

    EXPECT_EQ(page->sgConstants->currentRow(), 2001);
    EXPECT_EQ(cell(2001, ConstCol::Value), QStringLiteral("77"));
    EXPECT_EQ(page->grid().cell(ConstCol::Value, 2001), "77");
    EXPECT_TRUE(page->modified());
    // The model emits one dataChanged, for view row 2000 only, with no reset, no insertion and no
    // layout change, and the row count stays the same.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2000);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2000);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(page->sgConstants->rowCount(), 4097);
}

TEST_F(HexEditorPageTest, SaveAsProjectIsEnabledByTheFirstChangeOfTheName) {
    // The name box starts out showing its own object name, and both project buttons are off.
    EXPECT_EQ(page->edConstantProjectName->text(), QStringLiteral("edConstantProjectName"));
    EXPECT_FALSE(page->sbSaveAsProject->isEnabled());
    EXPECT_FALSE(page->sbSaveProject->isEnabled());

    page->edConstantProjectName->setText(QStringLiteral("Board A"));
    // A name that is not blank turns on save-as; one made only of spaces turns it off again.
    EXPECT_TRUE(page->sbSaveAsProject->isEnabled());
    page->edConstantProjectName->setText(QStringLiteral("   "));
    EXPECT_FALSE(page->sbSaveAsProject->isEnabled());
}

class HexEditorProjectTest : public HexEditorPageTest {
protected:
    // "Board A": two constants of in.hex, saved through "另存项目".
    void saveBoardA() {
        // K at 0x10 holds 0xAB; W, two bytes at 0x20, holds 01 02.
        m_hex = writeHex("in.hex", image(64, {{0x10, 0xAB}, {0x20, 0x01}, {0x21, 0x02}}));
        loadHex(m_hex);
        define(1, "K", "0010", "1");
        define(2, "W", "0020", "2");
        // In definition mode, save is turned on by hand; its click merges the grid into the list
        // that the project will store.
        page->btnConstSave->setEnabled(true);
        page->btnConstSave->click(); // merges the grid into the list
        // The ROM size is set before save-as because the project records the size shown.
        page->neRomSize->setText(QStringLiteral("4096"));
        page->edConstantProjectName->setText(QStringLiteral("Board A"));
        page->sbSaveAsProject->click();
    }
    std::string m_hex;
};

TEST_F(HexEditorProjectTest, SavedProjectIsLoadedAndFetchedInOneChoice) {
    saveBoardA();
    // Save-as makes the new project current.
    EXPECT_EQ(state.CurrentProject, "Board A");
    IniFile ini(state.settingsPath);
    EXPECT_EQ(ini.readSection("Projects"), std::vector<std::string>{"Board A"});
    EXPECT_EQ(ini.readString("Board A", "MaxFlashSize", ""), "4096");
    EXPECT_EQ(ini.readString("Board A", "HexFile", ""), m_hex);
    // The settings hold the project in [Projects], its size and HEX file in its own section,
    // constant indexes in "<project> Constants", and each constant's address and length in
    // "<project> <constant>".
    EXPECT_EQ(ini.readSectionPairs("Board A Constants"),
              (std::vector<std::pair<std::string, std::string>>{{"K", "0"}, {"W", "1"}}));
    EXPECT_EQ(ini.readString("Board A W", "Address", ""), "0020");
    EXPECT_EQ(ini.readString("Board A W", "Length", ""), "2");

    // The next start lists it; one choice loads and shows its values.
    state.CurrentProject.clear();
    state.HexFileName.clear();
    dialogs.clear();
    makePage();
    ASSERT_EQ(page->cbConstantProjects->count(), 1);
    // At start, no project is selected even though one is listed.
    EXPECT_EQ(page->cbConstantProjects->currentIndex(), -1);
    // Choosing the project sets the ROM size, loads its HEX file off the GUI thread, then fetches,
    // all without a message.
    page->cbConstantProjects->setCurrentIndex(0);
    waitForFileWork();

    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(state.CurrentProject, "Board A");
    EXPECT_EQ(page->neRomSize->text(), QStringLiteral("4096"));
    EXPECT_EQ(state.RomSize, 4096);
    EXPECT_EQ(state.HexFileName, m_hex);
    EXPECT_EQ(panels.texts[3], QStringLiteral("HEX File: ") + QString::fromStdString(m_hex));
    ASSERT_TRUE(page->fetched());
    // 0xAB is shown as 171; W's elements read its two bytes.
    EXPECT_EQ(dataRows(page->grid()), (Rows{{"1", "K", "0010", "171", "1", "Dec"},
                                            {"2", "W", "0020", "", "2", "Dec"},
                                            {"", "", "        [0]", "1", "", ""},
                                            {"", "", "        [1]", "2", "", ""}}));
    EXPECT_TRUE(page->sbSaveProject->isEnabled());
}

TEST_F(HexEditorProjectTest, CancelOnTheUnsavedQuestionKeepsDataAndSelection) {
    saveBoardA();
    // A second project with only a size, written straight to the settings before the page is
    // rebuilt, so the box lists both.
    IniFile(state.settingsPath).writeString("Projects", "Board B", "");
    IniFile(state.settingsPath).writeString("Board B", "MaxFlashSize", "2048");
    makePage();
    page->cbConstantProjects->setCurrentIndex(0);
    waitForFileWork();
    ASSERT_TRUE(page->fetched());
    type(1, ConstCol::Value, QStringLiteral("5"));
    dialogs.clear();

    dialogs.answerMessage(MsgResult::Cancel);
    // Picking the second project with unsaved edits asks first.
    page->cbConstantProjects->setCurrentIndex(1);

    ASSERT_EQ(messages(),
              std::vector<QString>{QStringLiteral("The data maybe not saved. Load anyway?")});
    EXPECT_EQ(dialogs.shown()[0].title, QStringLiteral("Infomation"));
    // On Cancel, the box goes back to the first project, and the current project, edits and size
    // shown stay.
    EXPECT_EQ(page->cbConstantProjects->currentIndex(), 0);
    EXPECT_EQ(state.CurrentProject, "Board A");
    EXPECT_TRUE(page->modified());
    EXPECT_EQ(cell(1, ConstCol::Value), QStringLiteral("5"));
    EXPECT_EQ(page->neRomSize->text(), QStringLiteral("4096"));
}

TEST_F(HexEditorPageTest, ProjectNameTheFileCannotKeepIsRefusedAndNotMadeCurrent) {
    // A name containing ']' cannot be an INI section name.
    page->edConstantProjectName->setText(QStringLiteral("Board]A"));
    page->sbSaveAsProject->click();

    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].icon, MsgIcon::Error);
    // The refusal makes no project current and writes nothing to [Projects].
    EXPECT_TRUE(state.CurrentProject.empty());
    EXPECT_TRUE(IniFile(state.settingsPath).readSection("Projects").empty());
}

TEST_F(HexEditorProjectTest, ProjectWithAnImpossibleRomSizeLeavesTheBufferAlone) {
    struct Case {
        const char* settings; // the project's section
        const char* shown;    // in neRomSize
        const char* opening;
    };
    const Case cases[] = {
        {"[P]\r\nHexFile=p.hex\r\n", "0", "Size of ROM memory should not be zero. "},
        {"[P]\r\nMaxFlashSize=-5\r\nHexFile=p.hex\r\n", "-5", "ROM size -5 is out of range."},
        {"[P]\r\nMaxFlashSize=0x7FFFFFFF\r\nHexFile=p.hex\r\n", "2147483647",
         "ROM size 2147483647 is out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // Each case rewrites the settings and rebuilds the page, so the cases do not affect one
        // another.
        writeSettings(std::string("[Projects]\r\nP=\r\n") + c.settings);
        makePage();
        const std::string hex = writeHex("in.hex", image(16, {{3, 0x33}}));
        // An image is loaded under the default 32 KiB size before the project is chosen.
        loadHex(hex);
        const uint8_t* buffer = state.RomImage.data();
        dialogs.clear();

        page->cbConstantProjects->setCurrentIndex(0);

        ASSERT_EQ(dialogs.shown().size(), 1u);
        const QString text = dialogs.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.opening))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("from 1 to 16777216"))) << text.toStdString();
        // The project's size is still put into the box before it is refused.
        EXPECT_EQ(page->neRomSize->text(), QString::fromUtf8(c.shown));
        // The refusal comes before the project's HEX file is read, so the image loaded first
        // stays.
        EXPECT_FALSE(page->fileWork().busy()) << "the project's HEX file is not read";
        EXPECT_EQ(state.RomSize, 32768);
        EXPECT_EQ(state.RomImage.data(), buffer);
        EXPECT_EQ(state.RomImage.data()[3], 0x33);
        EXPECT_TRUE(page->hexLoaded());
        EXPECT_EQ(state.HexFileName, hex);
        // The project still becomes current, although its size was refused.
        EXPECT_EQ(state.CurrentProject, "P");
    }
}

// The whole window: the close sequence writes the ROM size where it belongs.
class HexEditorWindowTest : public MainWindowTest {};

TEST_F(HexEditorWindowTest, RomSizeIsWrittenAtCloseIntoTheCurrentProjectOrProject) {
    struct Case {
        bool chooseProject;
        const char* section;
        const char* untouched;
    };
    // Without a chosen project the size goes to [Project]; with Board A chosen, it goes to Board
    // A's section, and the other section is not given the new size.
    for (const Case& c : {Case{true, "Board A", "Project"}, Case{false, "Project", "Board A"}}) {
        SCOPED_TRACE(c.section);
        writeSettings("[Project]\r\nMaxFlashSize=16384\r\n[Projects]\r\nBoard A=\r\n"
                      "[Board A]\r\nMaxFlashSize=1024\r\n");
        start();
        auto* editor = control<HexEditorPage>("tsHexEditor");
        ASSERT_NE(editor, nullptr);
        // At start, the box shows the size from [Project], not Board A's.
        EXPECT_EQ(editor->neRomSize->text(), QStringLiteral("16384"));
        if (c.chooseProject)
            editor->cbConstantProjects->setCurrentIndex(0);
        editor->neRomSize->setText(QStringLiteral("8192"));
        // Closing runs the close sequence that writes the size. Resetting the window pointer
        // destroys the window before the settings are read.
        window->close();
        window.reset();

        IniFile ini(settingsPath());
        EXPECT_EQ(ini.readString(c.section, "MaxFlashSize", ""), "8192");
        EXPECT_NE(ini.readString(c.untouched, "MaxFlashSize", ""), "8192");
    }
}

TEST_F(HexEditorWindowTest, ASizeOutOfRangeIsNotWrittenAtClose) {
    // Sizes out of range are not written at close, so [Project] keeps its old 16384.
    for (const char* typed : {"-5", "16777217"}) {
        SCOPED_TRACE(typed);
        writeSettings("[Project]\r\nMaxFlashSize=16384\r\n");
        start();
        auto* editor = control<HexEditorPage>("tsHexEditor");
        ASSERT_NE(editor, nullptr);
        editor->neRomSize->setText(QString::fromUtf8(typed));
        window->close();
        window.reset();
        EXPECT_EQ(IniFile(settingsPath()).readString("Project", "MaxFlashSize", ""), "16384");
    }
}

TEST_F(HexEditorWindowTest, SettingsPageSendsToTheEditorsList) {
    start();
    auto* editor = control<HexEditorPage>("tsHexEditor");
    // The settings page is looked up by object name, and so are its add button, grid and send
    // button.
    auto* settingsPage = control<QWidget>("tsHexEDSettings");
    ASSERT_TRUE(editor && settingsPage);
    auto* add = settingsPage->findChild<QPushButton*>(QStringLiteral("btnVarsAdd"));
    auto* grid = settingsPage->findChild<GridView*>(QStringLiteral("sgVars"));
    auto* send = settingsPage->findChild<QPushButton*>(QStringLiteral("btnToFetch"));
    ASSERT_TRUE(add && grid && send);
    add->click();
    // Column 1 of the settings grid takes the constant's name.
    ASSERT_TRUE(typeIntoCell(grid, 0, 1, QStringLiteral("K")));
    send->click();

    ASSERT_EQ(editor->lvConstants->topLevelItemCount(), 1);
    // Sending puts the name into the editor's list, in its column 1, and the list entry turns on
    // the editor's fetch button.
    EXPECT_EQ(editor->lvConstants->topLevelItem(0)->text(1), QStringLiteral("K"));
    EXPECT_TRUE(editor->btnFetch->isEnabled());
}

} // namespace
