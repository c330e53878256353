// patch against the HEX editor page: the same project, the same values typed
// into the page's grid and saved with "应用修改", give the same file.

#include "app/file_work.h"
#include "hexedit/constant_editor.h"
#include "hexedit/hex_editor_page.h"
#include "tests/cli/cli_process.h"
#include "tests/hexedit/grid_cells.h"
#include "tests/support/page_fixture.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <filesystem>

namespace {

// An image the editor must keep as it is but for the edited bytes: a linear
// address record, lower-case digits, records of 8 and 16 bytes, LF line ends
// in part, a start address record.
const std::string kImage = ":020000040000FA\r\n"
                           ":080000000001020304050607DC\r\n"
                           ":10000800a1a2a3a4a5a6a7a8a9aaabacadaeafb060\n"
                           ":0400000300001234B3\r\n"
                           ":0800180011223344556677887C\r\n"
                           ":00000001FF\r\n";

class PatchLikeThePage : public PageTest<HexEditorPage> {
protected:
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        hex = dir.file("board.hex");
        writeFileBytes(hex, kImage);
        // Project "Board A": K (1 byte at 0009), W (2 at 0018), T (4 at 001E,
        // its last two bytes where no record was), and an untouched Z.
        writeSettings("[Projects]\r\nBoard A=\r\n"
                      "[Board A]\r\nMaxFlashSize=4096\r\nHexFile=" +
                      hex +
                      "\r\n"
                      "[Board A Constants]\r\nK=0\r\nW=1\r\nT=2\r\nZ=3\r\n"
                      "[Board A K]\r\nAddress=0009\r\nLength=1\r\n"
                      "[Board A W]\r\nAddress=0018\r\nLength=2\r\n"
                      "[Board A T]\r\nAddress=001E\r\nLength=4\r\n"
                      "[Board A Z]\r\nAddress=0000\r\nLength=1\r\n");
        state.RomSize = 32768;
        ASSERT_TRUE(state.RomImage.allocate(state.RomSize));
        makePage();
    }
    void TearDown() override {
        PageTest::TearDown();
        std::filesystem::current_path(m_oldDir);
    }

    void waitForFileWork() {
        if (!page->fileWork().busy())
            return;
        QSignalSpy finished(&page->fileWork(), &FileWorkRunner::finished);
        ASSERT_TRUE(finished.wait(kWaitTimeoutMs)) << "the HEX read or save did not end";
    }

    // The page's file after choosing the project, typing `values` (grid
    // row, text) and "应用修改".
    std::string pageSaves(const std::vector<std::pair<int, const char*>>& values) {
        page->cbConstantProjects->setCurrentIndex(0);
        waitForFileWork();
        EXPECT_TRUE(page->fetched());
        for (const auto& [row, text] : values)
            EXPECT_TRUE(
                typeIntoCell(page->sgConstants, row - 1, ConstCol::Value, QString::fromUtf8(text)));
        const std::string out = dir.file("page.hex");
        dialogs.answerSave(QString::fromStdString(out));
        page->btnConstApply->click();
        waitForFileWork();
        EXPECT_EQ(dialogs.shown().size(), 1u);
        return readFileBytes(out);
    }

    std::string hex;
    std::filesystem::path m_oldDir;
};

TEST_F(PatchLikeThePage, ProjectConstantsGiveThePagesFile) {
    // Grid: K row 1; W head 2, [0] 3, [1] 4; T head 5, [0..3] 6-9; Z row 10.
    const std::string page =
        pageSaves({{1, "17"}, {3, "0x7F"}, {4, "300"}, {7, "-1"}, {8, "5"}, {9, "6"}});
    ASSERT_FALSE(page.empty());
    ASSERT_NE(page, kImage);

    const CliRun run =
        runZantrelCli({"patch", "--settings", state.settingsPath, "--project", "Board A", "-o",
                       "cli.hex", "K=17", "W=0x7F,300", "T[1]=-1", "T[2]=5,6"},
                      dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(dir.file("cli.hex")), page);
}

TEST_F(PatchLikeThePage, MapNamesAndAValuesFileGiveThePagesFile) {
    const std::string page = pageSaves({{1, "200"}, {3, "1"}, {4, "2"}});
    // The same addresses and lengths from an ICC map: each symbol's length is
    // the distance to the next.
    writeFileBytes(dir.file("board.mp"), "      0009  __lit_start\r\n      0009  _K\r\n"
                                         "      000A  _pad\r\n      0018  _W\r\n"
                                         "      001A  __lit_end\r\n");
    writeFileBytes(dir.file("values.txt"), "# calibration\nK = 200\r\n; gain\nW=1, 2\n");
    const CliRun run = runZantrelCli({"patch", "--map", "board.mp", "--map-kind", "icc", "--hex",
                                      "board.hex", "--values", "values.txt"},
                                     dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, page);
}

} // namespace
