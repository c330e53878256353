// Every subcommand's output against what the window produces for the same
// input: the golden files of the pages' texts, or the page's own logic run
// here on the same files.

#include "hexbin/crc.h"
#include "hexbin/hex_bin_convert.h"
#include "tests/cli/cli_process.h"
#include "tests/hexbin/hex_test_util.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using ::testing::HasSubstr;
using Args = std::vector<std::string>;

// Reads a golden file from the folder the build passes in as ZANTREL_GOLDEN_DIR, byte for byte, so
// line ends and a missing final newline count in every comparison.
std::string goldenText(const std::string& name) {
    return readFileBytes(std::string(ZANTREL_GOLDEN_DIR) + "/" + name);
}

// Each test has its own TempDir, and the CLI runs with that folder as its working directory, so
// relative output names and any scratch file land there and are removed with the fixture.
class CliOutput : public ::testing::Test {
protected:
    // The run's standard output; it must succeed with nothing on standard error.
    std::string output(const Args& args) {
        // EXPECT rather than ASSERT: a failed run is reported, but its output is still returned,
        // so the caller's comparison shows what was printed.
        const CliRun run = runZantrelCli(args, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return run.out;
    }
    // Returns the full path, which is what the tests pass to the CLI as its input argument.
    std::string file(const std::string& name, const std::string& bytes) {
        writeFileBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    TempDir dir;
};

// The thermistor the RT page's golden tables were made from, as the page
// reads it from a .dat file.
const std::string kNtcDat = "-20,96.3\r\n0,32.65\r\n25,10\r\n37.5,5.834\r\n85,1.070\r\n125,0.3\r\n";

// The same .dat is read twice: once with only the divider, against the C table, and once with
// short -r and more options plus --asm, against the assembler golden.
TEST_F(CliOutput, RtTableIsThePagesTable) {
    const std::string dat = file("ntc.dat", kNtcDat);
    EXPECT_EQ(output({"rt-table", "--divider", "10", dat}), goldenText("rt_table_c.txt"));
    EXPECT_EQ(output({"rt-table", "-r", "10", "--circuit", "2", "--bits", "10", "--asm", dat}),
              goldenText("rt_table_asm.txt"));
}

// The spreadsheet export adds a quoted header, semicolons, a third column, a quoted number and an
// empty line. All of this must be skipped or unquoted so that the same six points give the same
// table as the .dat file.
TEST_F(CliOutput, RtTableFromASpreadsheetCsvIsTheSameTable) {
    const std::string semicolons = file("ntc.csv", "\"Temperature\";\"R (kOhm)\";note\r\n"
                                                   "-20;96.3;cold\r\n0;\"32.65\"\r\n25;10\r\n\r\n"
                                                   "37.5;5.834\r\n85;1.070\r\n125;0.3\r\n");
    // The joined "--divider=10" form must give the same bytes as the separate form.
    EXPECT_EQ(output({"rt-table", "--divider=10", semicolons}), goldenText("rt_table_c.txt"));
    // Without a header and with commas, named .txt: the format is said.
    const std::string commas = file("ntc.txt", "-20,96.3\n0,32.65\n25,10\n37.5,5.834\n85,1.070\n"
                                               "125,0.3");
    // A .txt extension names no format, so --format csv states it. The last row has no line end
    // and must still be read.
    EXPECT_EQ(output({"rt-table", "--format", "csv", "--divider", "10", commas}),
              goldenText("rt_table_c.txt"));
}

// Keys are given as NAME=kOhm on the command line, then the same keys from a .dat file. The second
// run uses short options and --series, against its own golden.
TEST_F(CliOutput, KeypadIsThePagesArray) {
    EXPECT_EQ(output({"keypad", "--divider", "4.7", "UP=2.2", "DOWN=4.7", "OK=10"}),
              goldenText("keypad_table.txt"));
    const std::string keys = file("remote.dat", "UP,2.2\r\nDOWN,4.7\r\nOK,10\r\n");
    EXPECT_EQ(output({"keypad", "-r", "4.7", "--series", "-c", "2", "-b", "10", keys}),
              goldenText("keypad_series_table.txt"));
}

// With no glyphs given, led-encode prints its built-in tables. The default segment count must give
// the 7-segment one.
TEST_F(CliOutput, LedBuiltinTablesAreThePagesTables) {
    EXPECT_EQ(output({"led-encode"}), goldenText("led7_builtin_c.txt"));
    EXPECT_EQ(output({"led-encode", "--segments", "16"}), goldenText("led16_builtin_c.txt"));
}

TEST_F(CliOutput, LedGlyphListsAreThePagesTables) {
    // The layouts and glyphs of the LED page's golden tables.
    // "--" lets the glyph of the minus sign through as a glyph.
    const Args led7 = {"--position", "A=6,B=5,C=4,D=3", "-p",       "E=2",      "-p",
                       "F=1,G=0",    "0=0x003F",        "1=0x0006", "H=0x0076", "L=0x0038",
                       "--",         "P=0x0073",        "-=0x0040", "off="};
    // The 14-segment glyphs need no position list. The 16-segment layout below is given as one
    // pattern string instead of -p options.
    const Args led14 = {"-s", "14", "A=0x00F7", "K=0x0C70", "M=0x0536", "+=0x12C0", "X=0x2D00"};
    // The same 16-segment layout given as the saved pattern text.
    const Args led16 = {"-s",       "16",       "--pattern", "FEDCBA9876543210", "--4-bit",
                        "A=0x03CF", "G=0x02F8", "8=0x03FF",  "/=0x9000",         "Y=0x5400"};
    // Holding a reference keeps the Args above from being copied. The name selects both goldens,
    // name_c.txt and name_asm.txt.
    const struct {
        const char* name;
        const Args& args;
    } cases[] = {{"led7", led7}, {"led14", led14}, {"led16", led16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args args{"led-encode"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(output(args), goldenText(std::string(c.name) + "_c.txt"));
        // --asm goes right after the subcommand, not at the end. For led7 the end lies after "--",
        // where it would be read as a glyph.
        args.insert(args.begin() + 1, "--asm");
        EXPECT_EQ(output(args), goldenText(std::string(c.name) + "_asm.txt"));
    }
}

// The same five glyphs as led14, but from the INI section the settings file keeps them in, so the
// output must equal led14_c.txt.
TEST_F(CliOutput, LedGlyphListFromTheSettingsFile) {
    const std::string ini = file("zantrel.INI", "[LED14 Graph Patterns]\r\nA=0x00F7\r\nK=0x0C70\r\n"
                                                "M=0x0536\r\n+=0x12C0\r\nX=0x2D00\r\n");
    EXPECT_EQ(output({"led-encode", "-s", "14", "--settings", ini}), goldenText("led14_c.txt"));
}

// Built from a char list so the zero byte stays inside the string; a string literal passed to
// std::string would end at it.
const std::string kEighteenBytes = {'\x5A', '\x54', '\x01', '\x02', '\x00', '\xFF',
                                    '\x80', '\x7F', '\x10', '\x20', '\xA5', '\x5A',
                                    '\xC3', '\x3C', '\xDE', '\xAD', '\xBE', '\xEF'};

TEST_F(CliOutput, BinAndHexTablesAreThePagesTables) {
    const std::string bin = file("eeprom.bin", kEighteenBytes);
    EXPECT_EQ(output({"bin2c", bin}), goldenText("bin_to_c.txt"));
    EXPECT_EQ(
        output({"bin2c", "--asm", "--data-define", ".byte", "--marker", "$", "--prefix", bin}),
        goldenText("bin_to_asm.txt"));

    // Two records from hexRecord with a gap between them, one literal record in lower-case digits,
    // and the end-of-file record.
    const std::string hex =
        file("vectors.hex", hexRecord(0x0000, {0x02, 0x01, 0x00}) + hexRecord(0x000B, {0x32}) +
                                ":0601000075812f12010ab7\r\n" + ":00000001FF\r\n");
    EXPECT_EQ(output({"hex2c", hex}), goldenText("hex_to_c.txt"));
    EXPECT_EQ(output({"hex2c", "--asm", hex}), goldenText("hex_to_asm.txt"));
}

// Bytes step down by 7 from 0xF0 and wrap through the char conversion: byte 34 is 240-238 = 0x02,
// and byte 35 is 240-245 = -5, that is 0xFB.
TEST_F(CliOutput, BinToHexIsThePagesFile) {
    std::string bytes(40, '\0');
    for (int i = 0; i < 40; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(0xF0 - 7 * i);
    const std::string bin = file("data.bin", bytes);
    // "0x0800" here and "0800" below must give the same file, so --start takes the value with or
    // without the 0x.
    EXPECT_EQ(output({"bin2hex", "--start", "0x0800", bin}), goldenText("bin_to_hex.txt"));
    // -o writes the same bytes into the file.
    EXPECT_EQ(output({"bin2hex", "-s", "0800", "-o", dir.file("out.hex"), bin}), "");
    EXPECT_EQ(readFileBytes(dir.file("out.hex")), goldenText("bin_to_hex.txt"));
}

// hex2bin writes the image to standard output and the CRC line to standard error. So run is
// checked directly, because output() requires an empty standard error.
TEST_F(CliOutput, HexToBinIsThePagesFileWithItsCrc) {
    // Records at 0000 and 0020, one in lower case, the gap between them filled.
    const std::string hex = file("gaps.hex", hexRecord(0x0000, std::vector<uint8_t>(16, 0x11)) +
                                                 ":0400200001a2b3c4c2\r\n" + ":00000001FF\r\n");
    const struct {
        const char* fill;
        uint8_t byte;
        const char* crc;
        CrcKind kind;
    } cases[] = {{"FF", 0xFF, "crc32", CrcKind::Crc32}, {"00", 0x00, "ccitt", CrcKind::Ccitt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        const std::string pageBin = dir.file(std::string("page") + c.fill + ".bin");
        // The page converts first into its own .bin, whose bytes and crcText are what the CLI must
        // reproduce for the same fill and CRC kind.
        const HexToBinResult page = ConvertHexToBin(hex, pageBin, c.byte, c.kind);
        ASSERT_EQ(page.status, HexToBinStatus::Done);
        const CliRun run =
            runZantrelCli({"hex2bin", "--fill", c.fill, "--crc", c.crc, hex}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, readFileBytes(pageBin));
        // 16 bytes at 0000, then the gap 0010..001F of fill bytes, then 4 bytes at 0020: the image
        // ends at 0x24, 36 bytes.
        EXPECT_EQ(run.out.size(), 0x24u);
        EXPECT_EQ(run.err, std::string(c.crc) + " " + page.crcText + "\n");
    }
}

// "123456789" is the usual CRC check string. "A" is a single byte, and big.bin holds 70000 bytes
// of (i*131 + i/256) truncated to a char: for i=300, 39300 + 1 = 39301, and 39301 mod 256 = 133,
// so 0x85.
TEST_F(CliOutput, CrcOfEveryKindIsThePagesCrc) {
    const std::string check = file("check.txt", "123456789");
    const std::string one = file("a.bin", "A");
    std::string mixed(70000, '\0');
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<char>(i * 131 + i / 256);
    const std::string big = file("big.bin", mixed);
    const struct {
        const char* kind;
        CrcKind crc;
        const char* checkValue;
    } kinds[] = {{"ccitt", CrcKind::Ccitt, "31C3"},
                 {"crc16", CrcKind::Crc16, "FEE8"},
                 {"crc32", CrcKind::Crc32, "CBF43926"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Only the check string is compared with fixed text. For the other two files the expected
        // text comes from computeFileCrc and crcText, the page's own code.
        EXPECT_EQ(output({"crc", "--kind", k.kind, check}), std::string(k.checkValue) + "\n");
        for (const std::string& path : {one, big}) {
            const FileCrcResult page = computeFileCrc(path, k.crc);
            ASSERT_TRUE(page.value.has_value());
            EXPECT_EQ(output({"crc", "-k", k.kind, path}), crcText(k.crc, *page.value) + "\n");
        }
    }
    // With no kind the result is the ccitt value. --all prints name, value, two spaces and path
    // for each kind. Several files give value, two spaces and path per file, while a single file
    // prints the value alone.
    EXPECT_EQ(output({"crc", check}), "31C3\n");
    EXPECT_EQ(output({"crc", "--all", check}), "ccitt 31C3  " + check + "\ncrc16 FEE8  " + check +
                                                   "\ncrc32 CBF43926  " + check + "\n");
    EXPECT_EQ(output({"crc", "-k", "crc32", check, one}),
              "CBF43926  " + check + "\nD3D99E8B  " + one + "\n");
}

// b.hex has a's four bytes split over two records, c.hex has one byte more, and d.hex differs at
// offset 2. The longer file counts as identical unless sizes must match, in which case the CLI
// exits 1.
TEST_F(CliOutput, CompareSaysWhatThePageSays) {
    const std::string a = file("a.hex", hexRecord(0, {1, 2, 3, 4}) + ":00000001FF\r\n");
    const std::string sameBytes =
        file("b.hex", hexRecord(0, {1, 2}) + hexRecord(2, {3, 4}) + ":00000001FF\r\n");
    const std::string longer = file("c.hex", hexRecord(0, {1, 2, 3, 4, 5}) + ":00000001FF\r\n");
    const std::string other = file("d.hex", hexRecord(0, {1, 2, 9, 4}) + ":00000001FF\r\n");
    const struct {
        std::string second;
        bool exact;
        CompareOutcome page;
        int status;
        const char* out;
    } cases[] = {
        {sameBytes, true, CompareOutcome::Identical, 0, "identical\n"},
        {longer, false, CompareOutcome::Identical, 0, "identical\n"},
        {longer, true, CompareOutcome::LengthsDiffer, 1, "lengths differ: 4 and 5 bytes\n"},
        {other, false, CompareOutcome::ContentsDiffer, 1, "contents differ\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second + (c.exact ? " exact" : ""));
        // The page is given the negation of exact; in that form the table's page outcomes hold, so
        // the longer file is Identical when exact is false.
        EXPECT_EQ(CompareHexFiles(a, c.second, !c.exact, dir.file("BinData.bin")).outcome, c.page);
        Args args{"compare", a, c.second};
        if (c.exact)
            args.push_back("--exact-size");
        // Run directly because a difference exits with status 1, which output() would report as a
        // failure.
        const CliRun run = runZantrelCli(args, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
    }
    // The window's scratch copy is the window's: no file is left in the folder.
    std::remove(dir.file("BinData.bin").c_str());
    runZantrelCli({"compare", a, sameBytes}, dir.path());
    EXPECT_FALSE(std::ifstream(dir.file("BinData.bin")).good());
}

} // namespace
