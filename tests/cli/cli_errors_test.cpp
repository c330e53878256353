// Exit statuses and messages: 0 done, 1 failed (with the path and the
// system's reason), 2 bad command line; a failed run leaves no output.

#include "tests/cli/cli_process.h"
#include "tests/hexbin/hex_test_util.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Files every case may name: @ in an argument or expected message stands for
// the test's folder.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    // The exit status the run must end with.
    int status;
    std::string message; // a part of standard error
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Replaces each @ with the folder. The search resumes after the inserted text, so an @ inside the
// folder path is not replaced again. Example: "a@b" with folder "/t" becomes "a/tb", and the next
// search starts at index 3.
std::string expand(std::string text, const std::string& folder) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, folder);
        at += folder.size() - 1;
    }
    return text;
}

class CliErrors : public ::testing::TestWithParam<ErrorCase> {
protected:
    // Writes the files the cases name: a valid hex file, one whose second record has a wrong
    // checksum, one with an extended linear address record, 20 bytes of binary, 0x10001 = 65537
    // bytes of binary, a table whose second resistance is "ten", an output file that must survive,
    // and a settings file giving CAL two bytes.
    void SetUp() override {
        writeFileBytes(dir.file("good.hex"), hexRecord(0, {1, 2, 3}) + ":00000001FF\r\n");
        std::string bad = hexRecord(0, {1}) + hexRecord(0x10, {2});
        bad[bad.size() - 3] ^= 1; // second record's checksum
        writeFileBytes(dir.file("bad.hex"), bad + ":00000001FF\r\n");
        writeFileBytes(dir.file("ext.hex"), ":020000040000FA\r\n:00000001FF\r\n");
        writeFileBytes(dir.file("data.bin"), std::string(20, 'x'));
        writeFileBytes(dir.file("big.bin"), std::string(0x10001, 'x'));
        writeFileBytes(dir.file("table.dat"), "25,10\r\n26,ten\r\n");
        writeFileBytes(dir.file("old.bin"), "old contents");
        writeFileBytes(dir.file("project.INI"),
                       "[Constants]\r\nCAL=0\r\n[CAL]\r\nAddress=0001\r\nLength=2\r\n");
    }
    TempDir dir;
};

TEST_P(CliErrors, ExitWithTheirStatusAndSayWhy) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(expand(a, dir.path()));
    // The run's working folder is the test folder, so relative paths resolve there.
    const CliRun run = runZantrelCli(args, dir.path());
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(expand(c.message, dir.path())));
    if (c.status != 0) {
        // A failed run must print nothing on standard output.
        EXPECT_EQ(run.out, "");
    }
    // Command-line mistakes must point to --help. A run with no arguments at all is exempt.
    if (c.status == 2 && !c.args.empty()) {
        EXPECT_THAT(run.err, HasSubstr("--help"));
    }
    // Whatever failed, an existing output file is as it was.
    EXPECT_EQ(readFileBytes(dir.file("old.bin")), "old contents");
}

// Status 2 covers mistakes in the command line itself, including an output that is also an input
// and a patch value that is not an integer. Status 1 covers failures with files or values, and the
// messages name the path and line or record. For PastAddressSpace, 65537 bytes are one more than
// the 65536 addresses 0 to 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliErrors,
    ::testing::Values(
        ErrorCase{"NoCommand", {}, 2, "Usage: zantrel-cli COMMAND"},
        ErrorCase{"UnknownCommand", {"hex3bin"}, 2, "unknown command 'hex3bin'"},
        ErrorCase{"UnknownOption", {"crc", "--colour", "@/data.bin"}, 2, "unknown option --colour"},
        ErrorCase{"MissingValue",
                  {"bin2hex", "@/data.bin", "--start"},
                  2,
                  "--start needs a value (ADDR)"},
        ErrorCase{
            "FlagWithValue", {"rt-table", "--asm=yes", "@/table.dat"}, 2, "--asm takes no value"},
        ErrorCase{"NoInput", {"hex2bin"}, 2, "one input file expected"},
        ErrorCase{"BadBits",
                  {"rt-table", "--bits", "12", "@/table.dat"},
                  2,
                  "--bits takes 8 or 10, not '12'"},
        ErrorCase{
            "BadDivider", {"keypad", "-r", "4k7", "A=1"}, 2, "--divider '4k7' is not a number"},
        ErrorCase{"BadFill", {"hex2bin", "--fill", "AA", "@/good.hex"}, 2, "--fill takes 00 or FF"},
        ErrorCase{"BadStart",
                  {"bin2hex", "--start", "G1", "@/data.bin"},
                  2,
                  "--start 'G1' is not a hexadecimal address"},
        ErrorCase{"BadSegments", {"led-encode", "-s", "8"}, 2, "--segments takes 7, 14 or 16"},
        ErrorCase{"NoSuchSegment",
                  {"led-encode", "-p", "G1=3"},
                  2,
                  "a 7-segment display has no segment G1"},
        ErrorCase{"BadPosition", {"led-encode", "-p", "A=N"}, 2, "a segment position is not"},
        ErrorCase{"MissingFile", {"crc", "@/none.bin"}, 1, "@/none.bin: No such file or directory"},
        ErrorCase{"FolderAsInput", {"bin2c", "@"}, 1, "@: not a regular file"},
        ErrorCase{"ChecksumLine",
                  {"hex2bin", "-o", "@/old.bin", "@/bad.hex"},
                  1,
                  "@/bad.hex: line 2: record checksum error"},
        ErrorCase{"ExtendedRecord", {"hex2c", "@/ext.hex"}, 1, "@/ext.hex: line 1: record type"},
        ErrorCase{"BadCell",
                  {"rt-table", "-o", "@/old.bin", "@/table.dat"},
                  1,
                  "@/table.dat: record 2 ('26', 'ten'): not a number"},
        ErrorCase{"PastAddressSpace",
                  {"bin2hex", "-o", "@/old.bin", "@/big.bin"},
                  1,
                  "65537 bytes from the start address pass 0xFFFF"},
        ErrorCase{"OutputIsInput",
                  {"bin2hex", "-o", "@/data.bin", "@/data.bin"},
                  2,
                  "@/data.bin: is an input file; --force writes over it"},
        ErrorCase{"OutputFolderMissing",
                  {"bin2c", "-o", "@/no/such/dir/out.c", "@/data.bin"},
                  1,
                  "@/no/such/dir/out.c: "},
        ErrorCase{"CompareBadRecord",
                  {"compare", "@/good.hex", "@/bad.hex"},
                  1,
                  "@/bad.hex: line 2: record checksum error"},
        ErrorCase{
            "CompareEmpty", {"compare", "@/good.hex", "@/data.bin"}, 1, "@/data.bin: no data"},
        ErrorCase{"PatchUnknownName",
                  {"patch", "--settings", "@/project.INI", "--hex", "@/good.hex", "GAIN=1"},
                  1,
                  "no constant named \"GAIN\""},
        ErrorCase{"PatchTooManyValues",
                  {"patch", "--settings", "@/project.INI", "--hex", "@/good.hex", "CAL=1,2,3"},
                  1,
                  "constant \"CAL\" has 2 bytes, values given for bytes 0 to 2"},
        ErrorCase{"PatchBadValue",
                  {"patch", "--settings", "@/project.INI", "--hex", "@/good.hex", "CAL=0x1G"},
                  2,
                  "value \"0x1G\" of \"CAL\" is not an integer"},
        ErrorCase{"PatchTwoSources",
                  {"patch", "--settings", "@/project.INI", "--map", "@/x.map", "CAL=1"},
                  2,
                  "one of them"},
        ErrorCase{"PatchMapKind",
                  {"patch", "--map", "@/x.map", "--map-kind", "gcc", "CAL=1"},
                  2,
                  "--map-kind takes icc, icc-bss, iar, not 'gcc'"},
        ErrorCase{"PatchNoValues",
                  {"patch", "--settings", "@/project.INI", "--hex", "@/good.hex"},
                  2,
                  "no values"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliForce, WritesOverTheInputOnlyWhenForced) {
    TempDir dir;
    const std::string bin = dir.file("data.bin");
    writeFileBytes(bin, "\x01\x02");
    // Without --force, naming the input as output is refused with status 2, and the input is
    // untouched.
    ASSERT_EQ(runZantrelCli({"bin2hex", "-o", bin, bin}, dir.path()).status, 2);
    EXPECT_EQ(readFileBytes(bin), "\x01\x02");
    const CliRun forced = runZantrelCli({"bin2hex", "--force", "-o", bin, bin}, dir.path());
    EXPECT_EQ(forced.status, 0) << forced.err;
    // Forced, the input is replaced by its two bytes as one data record followed by the end
    // record.
    EXPECT_EQ(readFileBytes(bin), ":020000000102FB\r\n:00000001FF\r\n");
}

TEST(CliOutputFile, KeepsTheModeOfTheFileItReplacesAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFileBytes(dir.file("in.bin"), "\x05");
    writeFileBytes(dir.file("out.hex"), "old");
    ASSERT_EQ(::chmod(dir.file("out.hex").c_str(), 0640), 0);
    // The relative names resolve against the test folder passed as the working folder.
    ASSERT_EQ(runZantrelCli({"bin2hex", "-o", "out.hex", "in.bin"}, dir.path()).status, 0);
    EXPECT_EQ(readFileBytes(dir.file("out.hex")), ":0100000005FA\r\n:00000001FF\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("out.hex").c_str(), &st), 0);
    // The replaced file keeps its 0640 permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    // Only in.bin and out.hex remain, so no temporary file was left.
    EXPECT_EQ(files, 2u);
}

TEST(CliHelp, EveryCommandHasItsOwnHelp) {
    TempDir dir;
    const CliRun overview = runZantrelCli({"--help"}, dir.path());
    ASSERT_EQ(overview.status, 0);
    for (const char* command : {"rt-table", "keypad", "led-encode", "hex2bin", "bin2hex", "compare",
                                "crc", "hex2c", "bin2c", "patch"}) {
        SCOPED_TRACE(command);
        // The overview must list each command on its own line, indented by two spaces.
        EXPECT_THAT(overview.out, HasSubstr(std::string("\n  ") + command + " "));
        const CliRun help = runZantrelCli({command, "--help"}, dir.path());
        EXPECT_EQ(help.status, 0);
        EXPECT_THAT(help.out, StartsWith(std::string("Usage: zantrel-cli ") + command + " "));
        const bool writesResult =
            std::string_view(command) != "compare" && std::string_view(command) != "crc";
        // Only commands that write a result may offer -o. compare and crc must not.
        EXPECT_EQ(help.out.find("-o, --output FILE") != std::string::npos, writesResult);
        EXPECT_EQ(help.err, "");
    }
    // ZANTREL_VERSION is a string macro, joined by adjacent string literals into the expected
    // line.
    EXPECT_EQ(runZantrelCli({"--version"}, dir.path()).out, "zantrel-cli " ZANTREL_VERSION "\n");
}

// The command must start without the GUI libraries: a build machine has no
// display, and loading them costs start-up time.
TEST(CliProgram, LinksNeitherQtGuiNorWidgets) {
    // Both listings are checked. 2>&1 folds any tool error into the text, so a failed listing
    // fails the libQt6Core.so check.
    for (const std::string tool : {"readelf -d ", "ldd "}) {
        SCOPED_TRACE(tool);
        // pclose as the deleter closes the pipe on every exit path, including a failed ASSERT.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(
            ::popen((tool + ZANTREL_CLI + " 2>&1").c_str(), "r"), &::pclose);
        ASSERT_NE(pipe, nullptr);
        std::string listing;
        std::array<char, 4096> buffer{};
        // Reads until fread returns 0 at the end of the tool's output.
        while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
            listing.append(buffer.data(), n);
        EXPECT_THAT(listing, HasSubstr("libQt6Core.so"));
        EXPECT_THAT(listing, ::testing::Not(HasSubstr("libQt6Gui")));
        EXPECT_THAT(listing, ::testing::Not(HasSubstr("libQt6Widgets")));
    }
}

} // namespace
