/*
 * Tests the resistance–temperature table: a grid whose row count hides rows without erasing them,
 * the Enter-key logic that moves the cursor and can fill in the next temperature by a step,
 * clearing, loading records, and reading and writing two-column data files and CSV text.
 * Parameterised suites drive rtGridEnter, readRtDataFile and readRtCsvText from tables of inputs
 * and expected results. Each case is named through PrintTo and the name lambda, so a failure shows
 * the case name. File tests first write bytes into a fresh TempDir and then read them back. The
 * write tests also check that a failed write leaves the old file and no extra file.
 */
#include "calc/rt_table.h"

#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <ostream>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A table with the given data rows (row 1 on) and one row count.
RtTable tableOf(std::vector<std::pair<std::string, std::string>> rows, int rowCount) {
    // Data goes in from row 1 on, with the temperature in column 0 and the resistance in column 1.
    // The count is set last, so rows at or past it are stored but hidden.
    RtTable t;
    for (size_t i = 0; i < rows.size(); ++i) {
        t.setCell(0, static_cast<int>(i) + 1, rows[i].first);
        t.setCell(1, static_cast<int>(i) + 1, rows[i].second);
    }
    t.setRowCount(rowCount);
    return t;
}

TEST(RtTable, RowCountHidesRowsWithoutErasingThem) {
    RtTable t;
    // A fresh table has a count of 2, which shows only row 1, since rows 1 to count − 1 are
    // visible.
    EXPECT_EQ(t.rowCount(), 2);
    t.setRowCount(4);
    t.setCell(0, 3, "30");
    t.setCell(1, 3, "7.5");
    // Shrinking to 2 hides row 3, but cell still returns the text stored there.
    t.setRowCount(2);
    EXPECT_EQ(t.cell(0, 3), "30");
    // Row 6 is past the count of 2. The write stores the text and leaves the count alone.
    t.setCell(1, 6, "beyond");
    EXPECT_EQ(t.rowCount(), 2) << "writing beyond the row count only stores";
    // Growing to 7 uncovers rows 3 and 6 unchanged. Row 5 was never written, so it reads as empty.
    t.setRowCount(7);
    EXPECT_EQ(t.cell(0, 3), "30");
    EXPECT_EQ(t.cell(1, 3), "7.5");
    EXPECT_EQ(t.cell(1, 6), "beyond");
    EXPECT_EQ(t.cell(0, 5), "");
}

TEST(RtTable, BlankMeansEmptyAfterTrimmingBlanksAndControlCharacters) {
    // Spaces, tabs and line ends count as nothing. trimText strips them only at the two ends.
    EXPECT_TRUE(isBlankText(" \t\r\n "));
    EXPECT_FALSE(isBlankText(" 1 "));
    EXPECT_EQ(trimText("\t 25.5 \r\n"), "25.5");
}

// One Enter press: the step settings, the starting rows and cursor, and then the cursor, error,
// row count and next temperature that must result. In the cases below, cells read {column, row}.
struct EnterCase {
    const char* name;
    bool autoIncrement;
    const char* step;
    std::vector<std::pair<std::string, std::string>> rows;
    int rowCount;
    GridCell current;
    // Expected:
    GridCell next;
    RtEnterError error;
    int rowCountAfter;
    const char* nextTemperature; // text of column 0 of row current.row + 1 afterwards
};

// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const EnterCase& c, std::ostream* os) {
    *os << c.name;
}

class EnterKey : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EnterKey, MovesTheCursorAndKeepsTheBooks) {
    const EnterCase& c = GetParam();
    RtTable t = tableOf(c.rows, c.rowCount);
    // The braces build the TempStep that rtGridEnter reads: whether to increment, and the step
    // text.
    const RtEnterOutcome out = rtGridEnter(t, c.current, {c.autoIncrement, c.step});
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.current, c.next)
        << "cursor at (" << out.current.col << ", " << out.current.row << ")";
    EXPECT_EQ(t.rowCount(), c.rowCountAfter);
    // Row current.row + 1 is the row a step would fill. An expected empty text shows that nothing
    // was written there.
    EXPECT_EQ(t.cell(0, c.current.row + 1), c.nextTemperature);
}

const RtEnterError kOk = RtEnterError::None;

// Worked example, StepOneGrowsTheTable: the cursor is on row 1 (temperature 25, resistance 10) and
// the step is 1. It ends on column 1 of row 2, the count grows from 2 to 3, and row 2 gets 25 + 1
// = 26. A row missing its resistance sends the cursor to the resistance, and an empty row sends it
// to the temperature. A bad resistance or temperature leaves the cursor on that cell with its
// error. A bad step keeps the cursor in place. A blank step means no increment.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterKey,
    ::testing::Values(
        // Automatic increment.
        EnterCase{
            "StepOneGrowsTheTable", true, "1", {{"25", "10"}}, 2, {0, 1}, {1, 2}, kOk, 3, "26"},
        EnterCase{"MinusHalfPlusHalfIsZero",
                  true,
                  "0.5",
                  {{"-0.5", "3"}},
                  2,
                  {1, 1},
                  {1, 2},
                  kOk,
                  3,
                  "0"},
        EnterCase{
            "FractionalStep", true, " 0.5 ", {{"25", "10"}}, 2, {1, 1}, {1, 2}, kOk, 3, "25.5"},
        EnterCase{"NegativeStep", true, "-5", {{"-5", "10"}}, 2, {1, 1}, {1, 2}, kOk, 3, "-10"},
        // Double arithmetic gives 0.0999999999999996.
        EnterCase{"CancellationLeavesNoRoundingDigits",
                  true,
                  "10",
                  {{"-9.9", "10"}},
                  2,
                  {1, 1},
                  {1, 2},
                  kOk,
                  3,
                  "0.1"},
        EnterCase{"FifteenDigitsKept",
                  true,
                  "0.000000000001",
                  {{"100", "1"}},
                  2,
                  {1, 1},
                  {1, 2},
                  kOk,
                  3,
                  "100.000000000001"},
        EnterCase{"MiddleRowOverwritesTheNextTemperature",
                  true,
                  "2",
                  {{"10", "5"}, {"99", "4"}},
                  3,
                  {1, 1},
                  {1, 2},
                  kOk,
                  3,
                  "12"},
        EnterCase{"TemperatureOnlyGoesToTheResistance",
                  true,
                  "1",
                  {{"25", ""}},
                  2,
                  {0, 1},
                  {1, 1},
                  kOk,
                  2,
                  ""},
        EnterCase{
            "EmptyRowGoesToTheTemperature", true, "1", {{"", " "}}, 2, {1, 1}, {0, 1}, kOk, 2, ""},
        EnterCase{
            "BadStep", true, "x", {{"25", "10"}}, 2, {1, 1}, {1, 1}, RtEnterError::BadStep, 2, ""},
        EnterCase{"BadResistance",
                  true,
                  "1",
                  {{"25", "1k"}},
                  2,
                  {1, 1},
                  {1, 1},
                  RtEnterError::BadResistance,
                  2,
                  ""},
        // The row has already grown when the temperature turns out bad.
        EnterCase{"BadTemperature",
                  true,
                  "1",
                  {{"hot", "10"}},
                  2,
                  {1, 1},
                  {0, 1},
                  RtEnterError::BadTemperature,
                  3,
                  ""},
        EnterCase{
            "BlankStepMeansNoIncrement", true, "  ", {{"25", "10"}}, 2, {0, 1}, {1, 1}, kOk, 2, ""},
        // Without automatic increment.
        EnterCase{"ManualTemperatureToResistance",
                  false,
                  "1",
                  {{"25", "10"}},
                  2,
                  {0, 1},
                  {1, 1},
                  kOk,
                  2,
                  ""},
        EnterCase{
            "ManualResistanceToNextRow", false, "1", {{"25", "10"}}, 2, {1, 1}, {0, 2}, kOk, 3, ""},
        EnterCase{"ManualNextRowExists",
                  false,
                  "1",
                  {{"25", "10"}, {"26", ""}},
                  3,
                  {1, 1},
                  {0, 2},
                  kOk,
                  3,
                  "26"},
        EnterCase{"ManualTemperatureOnly", false, "1", {{"25", ""}}, 2, {1, 1}, {1, 1}, kOk, 2, ""},
        EnterCase{"ManualEmptyRow", false, "1", {{"", "10"}}, 2, {1, 1}, {0, 1}, kOk, 2, ""},
        EnterCase{"ManualBadResistance",
                  false,
                  "1",
                  {{"25", "abc"}},
                  2,
                  {1, 1},
                  {1, 1},
                  RtEnterError::BadResistance,
                  2,
                  ""},
        // A bad step is no error while the increment is off.
        EnterCase{
            "ManualIgnoresTheStep", false, "x", {{"25", "10"}}, 2, {1, 1}, {0, 2}, kOk, 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClearRtTable, ErasesHiddenResistancesButKeepsTheirTemperatures) {
    RtTable t;
    // Ten full rows are written. Row 11's resistance lies past the count of 11, so it stays
    // hidden.
    for (int row = 1; row <= 10; ++row) {
        t.setCell(0, row, std::to_string(row * 10));
        t.setCell(1, row, std::to_string(row));
    }
    t.setCell(1, 11, "hidden");
    t.setRowCount(11);

    // The test expects the count back at 2, row 1 and every resistance through row 11 empty, and
    // the temperatures from row 2 on kept.
    clearRtTable(t);
    EXPECT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.cell(0, 1), "");
    EXPECT_EQ(t.cell(1, 1), "");
    for (int row = 2; row <= 11; ++row)
        EXPECT_EQ(t.cell(1, row), "") << "row " << row;
    EXPECT_EQ(t.cell(0, 2), "20");

    // Growing the table again by Enter, without increment, brings the old
    // temperatures back with empty resistances.
    const TempStep manual{false, "1"};
    // With row 1 filled, Enter on its resistance grows the count to 3. This uncovers the old
    // temperature 20 of row 2 next to an empty resistance.
    t.setCell(0, 1, "5");
    t.setCell(1, 1, "1.5");
    EXPECT_EQ(rtGridEnter(t, {1, 1}, manual).current, (GridCell{0, 2}));
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.cell(0, 2), "20");
    EXPECT_EQ(t.cell(1, 2), "");
    // With the increment, the computed temperature replaces the old one.
    t.setCell(1, 2, "1.4");
    // With step 1, Enter on row 2's resistance writes 20 + 1 = 21 into row 3, replacing the old
    // 30.
    rtGridEnter(t, {1, 2}, {true, "1"});
    EXPECT_EQ(t.cell(0, 3), "21");
    EXPECT_EQ(t.cell(1, 3), "");
}

// Raw file bytes, and the records a read of them must yield.
struct DatCase {
    const char* name;
    std::string bytes;
    std::vector<RtRecord> records;
};

void PrintTo(const DatCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadDat : public ::testing::TestWithParam<DatCase> {};

TEST_P(ReadDat, GivesTheRecords) {
    TempDir dir;
    // The result variant holds either the records or an RtFileError. Here the read must succeed.
    writeFileBytes(dir.file("t.dat"), GetParam().bytes);
    const auto records = readRtDataFile(dir.file("t.dat"));
    ASSERT_TRUE(std::holds_alternative<std::vector<RtRecord>>(records));
    EXPECT_EQ(std::get<std::vector<RtRecord>>(records), GetParam().records);
}

// 249 bytes end the first read of a longer line; the rest is read as a line of
// its own.
const std::string kLongLine = "1," + std::string(247, '9') + "5,6\r\n";

// BlanksKept shows that reading does not trim: "21 , 14.6" gives "21 " and " 14.6". Empty pieces
// between commas are skipped, and lines lacking either piece are dropped. A CR or LF ends the
// resistance, and line ends just after the comma are skipped. For kLongLine, "1," plus 247 nines
// is exactly 249 bytes, giving the record (1, nines). The rest, "5,6", becomes a second record.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadDat,
    ::testing::Values(
        DatCase{"BlanksKept", "20,15.2\r\n21 , 14.6\r\n\r\n", {{"20", "15.2"}, {"21 ", " 14.6"}}},
        DatCase{"EmptyPiecesIgnored", ",,30,,8\r\n", {{"30", "8"}}},
        DatCase{"LfOnlyAndNoFinalLineEnd", "1,2\n3,4", {{"1", "2"}, {"3", "4"}}},
        DatCase{"FurtherPiecesIgnored", "1,2,3\r\n", {{"1", "2"}}},
        DatCase{"ResistanceCutAtCr", "1,2\r3\r\n", {{"1", "2"}}},
        DatCase{"LeadingLineEndsOfTheResistanceSkipped", "1,\r2\n", {{"1", "2"}}},
        DatCase{"IncompleteLinesSkipped", "25\r\n25,\r\n,26\r\n \r\n27,1\r\n", {{"27", "1"}}},
        DatCase{"LongLineReadInPieces", kLongLine, {{"1", std::string(247, '9')}, {"5", "6"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder opens like a file on this system but cannot be read: that is no
// empty table.
TEST(ReadDat, MissingFileAndFolderAreErrorsWithTheirReason) {
    // A missing file must fail to open, and the folder must fail to read. Both must carry a
    // non-empty reason.
    TempDir dir;
    const struct {
        std::string path;
        RtFileError::Kind kind;
    } cases[] = {{dir.file("none.dat"), RtFileError::OpenFailed},
                 {dir.path(), RtFileError::ReadFailed}};
    for (const auto& c : cases) {
        const auto result = readRtDataFile(c.path);
        // get_if gives null when the variant holds records. The ASSERT then leaves the test before
        // failure is dereferenced.
        const auto* failure = std::get_if<RtFileError>(&result);
        ASSERT_NE(failure, nullptr) << c.path;
        EXPECT_EQ(failure->kind, c.kind) << c.path;
        EXPECT_THAT(failure->reason, Not(IsEmpty())) << c.path;
    }
}

TEST(LoadRtRecords, OverwritesFromRowOneAndKeepsLaterRows) {
    const std::vector<RtRecord> three = {{"1", "10"}, {"2", "9"}, {"3", "8"}};
    RtTable small;
    // Three records fill rows 1 to 3. The count becomes 5, so rows 1 to 4 are visible and row 4 is
    // empty.
    loadRtRecords(small, three);
    EXPECT_EQ(small.rowCount(), 5) << "one empty row after the last record";

    std::vector<std::pair<std::string, std::string>> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back({"t" + std::to_string(i), "r" + std::to_string(i)});
    // A table already showing rows 1 to 10 keeps its count of 11. Rows 1 to 3 are overwritten, and
    // rows 4 to 10 keep their resistances.
    RtTable big = tableOf(ten, 11);
    loadRtRecords(big, three);
    EXPECT_EQ(big.rowCount(), 11);
    EXPECT_EQ(big.cell(0, 3), "3");
    EXPECT_EQ(big.cell(1, 3), "8");
    for (int row = 4; row <= 10; ++row)
        EXPECT_EQ(big.cell(1, row), "r" + std::to_string(row));
}

TEST(WriteDat, WritesCompleteRowsTrimmedWithCrLf) {
    TempDir dir;
    // Row 2 has a blank resistance and row 4 an empty temperature, so only rows 1 and 3 are
    // written, trimmed. Row 5 is visible under the count of 6 but empty, so it adds nothing.
    const RtTable t = tableOf({{"20", "15.2"}, {"21", " "}, {" 22 ", "14\t"}, {"", "3"}}, 6);
    // nullopt means success. A value would carry the RtFileError.
    ASSERT_EQ(writeRtDataFile(dir.file("out.dat"), t), std::nullopt);
    EXPECT_EQ(readFileBytes(dir.file("out.dat")), "20,15.2\r\n22,14\r\n");

    // And back.
    const auto records = readRtDataFile(dir.file("out.dat"));
    ASSERT_TRUE(std::holds_alternative<std::vector<RtRecord>>(records));
    EXPECT_THAT(std::get<std::vector<RtRecord>>(records),
                ElementsAre(RtRecord{"20", "15.2"}, RtRecord{"22", "14"}));
}

std::vector<std::string> filesIn(const std::string& folder) {
    // Lists the names of the entries directly in a folder, so a test can see whether any file was
    // left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(WriteDat, ReportsOpenFailuresWithTheirReason) {
    TempDir dir;
    const RtTable t = tableOf({{"20", "15.2"}}, 3);
    // The folder itself and a path under a missing folder must both fail to open. Afterwards the
    // folder must still hold no file, and an empty table must write an empty file.
    for (const std::string& path : {dir.path(), dir.file("no-such-folder/out.dat")}) {
        const auto failure = writeRtDataFile(path, t);
        ASSERT_TRUE(failure.has_value()) << path;
        EXPECT_EQ(failure->kind, RtFileError::OpenFailed) << path;
        EXPECT_THAT(failure->reason, Not(IsEmpty())) << path;
    }
    EXPECT_THAT(filesIn(dir.path()), IsEmpty());
    EXPECT_EQ(writeRtDataFile(dir.file("empty.dat"), RtTable{}), std::nullopt);
    EXPECT_THAT(readFileBytes(dir.file("empty.dat")), IsEmpty());
}

// A file-size limit fails the write the way a full disk does, for root too.
TEST(WriteDat, AFailedWriteLeavesTheOldFileAsItWas) {
    TempDir dir;
    const std::string path = dir.file("out.dat");
    writeFileBytes(path, "keep\r\n");
    std::vector<std::pair<std::string, std::string>> rows;
    // The 100 rows come to well over the 64-byte limit set below.
    for (int i = 0; i < 100; ++i)
        rows.push_back({std::to_string(i), "10." + std::to_string(i)});
    const RtTable t = tableOf(rows, 101);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The limit of 64 bytes makes the write fail part way. Ignoring SIGXFSZ makes the oversized
    // write return an error instead of ending the test process.
    small.rlim_cur = 64;
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = writeRtDataFile(path, t);
    // The limit and the handler are restored before any ASSERT can leave the test early.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, RtFileError::WriteFailed);
    EXPECT_THAT(failure->reason, Not(IsEmpty()));
    // The old bytes must survive the failed write.
    EXPECT_EQ(readFileBytes(path), "keep\r\n");
    EXPECT_THAT(filesIn(dir.path()), ElementsAre("out.dat")) << "no temporary file left";
}

// badLine is 0 when every line is accepted. Otherwise it is the 1-based number of the refused
// line.
struct CsvCase {
    const char* name;
    std::string text;
    std::vector<RtRecord> records;
    size_t badLine;
};

void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class RtCsv : public ::testing::TestWithParam<CsvCase> {};

TEST_P(RtCsv, Records) {
    const RtCsvResult r = readRtCsvText(GetParam().text);
    EXPECT_EQ(r.records, GetParam().records);
    EXPECT_EQ(r.badLine, GetParam().badLine);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtCsv,
    ::testing::Values(
        CsvCase{"HeaderSkippedOnlyFirst", "T,R\r\n25,10\r\nT,R\r\n", {{"25", "10"}, {"T", "R"}}, 0},
        CsvCase{"FirstLineOfNumbersIsData", "25,10\n26,9.6", {{"25", "10"}, {"26", "9.6"}}, 0},
        CsvCase{"SemicolonsWhenTheFirstLineHasThem", "a;b\n25;10,5\n", {{"25", "10,5"}}, 0},
        CsvCase{"CommaBeforeSemicolonMeansCommas", "T,\"R;k\"\n25,\"1;2\"\n", {{"25", "1;2"}}, 0},
        CsvCase{"QuotesAndDoubledQuotes", "T,R\n\"25\",\"a\"\"b\",\"x,y\"\n", {{"25", "a\"b"}}, 0},
        CsvCase{"BlankLinesAndExtraFieldsIgnored", "\r\n \n25,10,note,more\n", {{"25", "10"}}, 0},
        CsvCase{"FieldsKeptUntrimmed", "25 , 10\n", {{"25 ", " 10"}}, 0},
        CsvCase{"OneFieldIsRefusedWithItsLine", "T,R\n25,10\n\n26\n27,9\n", {{"25", "10"}}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
