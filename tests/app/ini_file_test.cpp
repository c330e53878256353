/*
 * Tests IniFile, which reads or writes an INI settings file on every call, and IniChanges, which
 * gathers several edits into one write. A fixture writes given bytes to a temporary file and reads
 * them back, so each test compares exact file contents. The tests cover how names match without
 * regard to case, how integers are parsed, where new keys and sections go, that untouched lines
 * keep their bytes, and that writes replace the file by rename and fail with IniWriteError naming
 * the path and the reason.
 */
#include "app/ini_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Writes the exact bytes first, then makes an IniFile on that path.
    IniFile fileWith(const std::string& text) {
        writeFileBytes(path, text);
        return IniFile(path);
    }
    std::string content() const { return readFileBytes(path); }

    TempDir dir;
    std::string path = dir.file("zantrel.INI");
};

// Mixes a ';' comment, spaces around a key and its value, a blank line, a '#' key and two keys
// that differ only in case.
const char* const kSample = "; settings\r\n"
                            "[VAR List]\r\n"
                            "0=speed,1,0010\r\n"
                            "  1 =  temp,3,0020  \r\n"
                            "\r\n"
                            "[Var Count]\r\n"
                            "Count=2\r\n"
                            "[LED7 Graph Patterns]\r\n"
                            "#=0x0063\r\n"
                            ";comment=0x0000\r\n"
                            "A=0x0077\r\n"
                            "a=0x005F\r\n";

TEST_F(IniFileTest, MatchesSectionAndKeyNamesWithoutRegardToCase) {
    IniFile ini = fileWith(kSample);
    EXPECT_EQ(ini.readString("Var List", "0"), "speed,1,0010");
    EXPECT_EQ(ini.readString("var list", "1"), "temp,3,0020");
    EXPECT_EQ(ini.readInteger("VAR COUNT", "count"), 2);
    // The first of two keys that differ only in case wins.
    EXPECT_EQ(ini.readString("LED7 Graph Patterns", "a"), "0x0077");
}

TEST_F(IniFileTest, MissingSectionsAndKeysReadAsDefaults) {
    IniFile ini = fileWith(kSample);
    // A missing key with no default reads as an empty string, and readInteger returns the default
    // it is given.
    EXPECT_EQ(ini.readString("Var List", "2"), "");
    EXPECT_EQ(ini.readString("Nothing", "0", "fallback"), "fallback");
    EXPECT_EQ(ini.readInteger("Project", "MaxFlashSize", 0), 0);
    EXPECT_FALSE(ini.sectionExists("Project"));
    EXPECT_TRUE(ini.sectionExists("var count"));
    EXPECT_TRUE(ini.valueExists("Var Count", "COUNT"));
    // A file that does not exist reads as having no sections.
    EXPECT_TRUE(IniFile(dir.file("absent.INI")).readSections().empty());
}

TEST_F(IniFileTest, ReadsSectionsAndKeysInFileOrder) {
    IniFile ini = fileWith(kSample);
    EXPECT_EQ(ini.readSections(),
              (std::vector<std::string>{"VAR List", "Var Count", "LED7 Graph Patterns"}));
    // ';' starts a comment; '#' is an ordinary key (a glyph may be named so).
    EXPECT_EQ(ini.readSection("LED7 Graph Patterns"), (std::vector<std::string>{"#", "A", "a"}));
    // Keys and values are trimmed, so "  1 =  temp,3,0020  " comes back as "1=temp,3,0020".
    EXPECT_EQ(ini.readSectionValues("var list"),
              (std::vector<std::string>{"0=speed,1,0010", "1=temp,3,0020"}));
    EXPECT_TRUE(ini.readSection("Project").empty());
}

struct IntegerCase {
    const char* value;
    int32_t expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

// Joins the file fixture with parameters, so each case gets its own temporary file.
class IniIntegerTest : public IniFileTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IniIntegerTest, ReadsDecimalOrPrefixedHexElseTheDefault) {
    IniFile ini = fileWith(std::string("[Project]\r\nMaxFlashSize=") + GetParam().value + "\r\n");
    EXPECT_EQ(ini.readInteger("Project", "MaxFlashSize", -7), GetParam().expected)
        << GetParam().value;
}

// Accepted forms are plain decimal, 0x, 0X and $ hex prefixes, a minus sign and surrounding
// spaces. Trailing letters, a bare x, an empty value and a number beyond int32 all give the
// default -7.
INSTANTIATE_TEST_SUITE_P(
    Values, IniIntegerTest,
    ::testing::Values(IntegerCase{"32768", 32768}, IntegerCase{"0x8000", 32768},
                      IntegerCase{"0X8000", 32768}, IntegerCase{"$8000", 32768},
                      IntegerCase{"-1", -1}, IntegerCase{"0", 0}, IntegerCase{" 12 ", 12},
                      IntegerCase{"", -7}, IntegerCase{"big", -7}, IntegerCase{"12k", -7},
                      IntegerCase{"x8000", -7}, IntegerCase{"99999999999", -7}));

// A missing file is created. Sections appear in the order of their first write, separated by a
// blank line, and every line ends in CRLF.
TEST_F(IniFileTest, WritingCreatesTheFileWithCrLfLines) {
    IniFile ini(path);
    ini.writeInteger("Var Count", "Count", 3);
    ini.writeString("VAR List", "0", "speed,1,0010");
    EXPECT_EQ(content(), "[Var Count]\r\nCount=3\r\n\r\n[VAR List]\r\n0=speed,1,0010\r\n");
    EXPECT_EQ(ini.readInteger("var count", "count"), 3);
}

// LF lines stay LF. A changed value rewrites only its own line, spelling the key as the call gave
// it. A new key goes after the section's last key, before the blank line, and ends in CRLF; in the
// last section "x=1" had no line end, so it gains a CRLF before "y=2".
TEST_F(IniFileTest, WritingAKeyChangesOnlyItsLine) {
    IniFile ini =
        fileWith("; keep me\n[Project]\nMaxFlashSize=0x8000\nHexFile=a.hex\n\n[Other]\nx=1");
    ini.writeInteger("project", "maxflashsize", 65536);
    EXPECT_EQ(content(), "; keep me\n[Project]\nmaxflashsize=65536\nHexFile=a.hex\n\n[Other]\nx=1");
    ini.writeString("Project", "New", "v");
    EXPECT_EQ(content(),
              "; keep me\n[Project]\nmaxflashsize=65536\nHexFile=a.hex\nNew=v\r\n\n[Other]\nx=1");
    ini.writeString("Other", "y", "2");
    EXPECT_EQ(
        content(),
        "; keep "
        "me\n[Project]\nmaxflashsize=65536\nHexFile=a.hex\nNew=v\r\n\n[Other]\nx=1\r\ny=2\r\n");
}

TEST_F(IniFileTest, DeletesKeysAndErasesSections) {
    IniFile ini = fileWith(kSample);
    // Names match without regard to case here too. Deleting an absent key or section leaves the
    // bytes exactly as they were.
    ini.deleteKey("var list", "0");
    EXPECT_EQ(ini.readSection("Var List"), (std::vector<std::string>{"1"}));
    ini.eraseSection("LED7 GRAPH PATTERNS");
    EXPECT_FALSE(ini.sectionExists("LED7 Graph Patterns"));
    EXPECT_EQ(ini.readInteger("Var Count", "Count"), 2);
    const std::string before = content();
    ini.deleteKey("Var List", "absent");
    ini.eraseSection("absent");
    EXPECT_EQ(content(), before);
}

TEST_F(IniFileTest, ReplacesASectionInOneWrite) {
    IniFile ini = fileWith(kSample);
    // Replacing drops the old keys and writes the given pairs in order; a section that does not
    // exist is created.
    ini.replaceSection("led7 graph patterns", {{"0", "0x003F"}, {"1", "0x0006"}});
    EXPECT_EQ(ini.readSectionValues("LED7 Graph Patterns"),
              (std::vector<std::string>{"0=0x003F", "1=0x0006"}));
    EXPECT_EQ(ini.readSection("Var List"), (std::vector<std::string>{"0", "1"}));
    ini.replaceSection("LED14 Graph Patterns", {{"A", "0x0037"}});
    EXPECT_EQ(ini.readString("LED14 Graph Patterns", "A"), "0x0037");
}

// The batch must give exactly the bytes of the five single calls, including a write to a section
// that the batch itself created.
TEST_F(IniFileTest, AppliesSeveralChangesAsTheSingleCallsWould) {
    IniChanges changes;
    changes.writeString("Var Count", "Count", "3");
    changes.eraseSection("led7 graph patterns");
    changes.replaceSection("VAR List", {{"0", "a,1,0001"}});
    changes.replaceSection("New", {{"k", "v"}});
    changes.writeString("New", "j", "w");
    IniFile ini = fileWith(kSample);
    ini.apply(changes);
    const std::string together = content();

    IniFile one = fileWith(kSample);
    one.writeString("Var Count", "Count", "3");
    one.eraseSection("led7 graph patterns");
    one.replaceSection("VAR List", {{"0", "a,1,0001"}});
    one.replaceSection("New", {{"k", "v"}});
    one.writeString("New", "j", "w");
    EXPECT_EQ(together, content());
}

// A hard link shows whether the file was replaced. An empty batch, or one that only erases a
// missing section, keeps the same file; adding a write of Count, even with the value 2 it already
// has, replaces it.
TEST_F(IniFileTest, ChangesThatChangeNothingLeaveTheFileAlone) {
    IniFile ini = fileWith(kSample);
    const std::string oldName = dir.file("old.INI");
    std::filesystem::create_hard_link(path, oldName);
    IniChanges changes;
    changes.eraseSection("absent");
    ini.apply(changes);
    ini.apply(IniChanges());
    EXPECT_TRUE(std::filesystem::equivalent(path, oldName)) << "the file was replaced";
    changes.writeString("Var Count", "Count", "2");
    ini.apply(changes);
    EXPECT_FALSE(std::filesystem::equivalent(path, oldName));
}

TEST_F(IniFileTest, KeepsUtf8TextAndByteOrderMark) {
    // The byte order mark stays in front, UTF-8 keys are kept byte for byte, and an empty value is
    // written as "key=".
    IniFile ini = fileWith("\xEF\xBB\xBF[Projects]\r\n电机控制=\r\n");
    EXPECT_EQ(ini.readSection("Projects"), (std::vector<std::string>{"电机控制"}));
    ini.writeString("Projects", "温度", "");
    EXPECT_EQ(content(), "\xEF\xBB\xBF[Projects]\r\n电机控制=\r\n温度=\r\n");
}

TEST_F(IniFileTest, EveryCallSeesTheFileAsItIsNow) {
    IniFile ini = fileWith("[A]\r\nk=1\r\n");
    EXPECT_EQ(ini.readInteger("A", "k"), 1);
    // The file is changed behind the object's back, and the next call reads the new value.
    writeFileBytes(path, "[A]\r\nk=2\r\n");
    EXPECT_EQ(ini.readInteger("A", "k"), 2);
}

TEST_F(IniFileTest, WriteReplacesTheFileByRenameAndLeavesNoTemporaryFiles) {
    IniFile ini = fileWith(kSample);
    // A second name for the old file: written in place it would change too,
    // replaced by rename it keeps the old bytes.
    const std::string oldName = dir.file("old.INI");
    std::filesystem::create_hard_link(path, oldName);
    ini.writeString("Var Count", "Count", "5");
    EXPECT_EQ(readFileBytes(oldName), kSample);
    EXPECT_EQ(ini.readInteger("Var Count", "Count"), 5);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2);
}

TEST_F(IniFileTest, AFailedWriteRaisesAndLeavesNothingHalfWritten) {
    // The missing folder is not created: the write throws and nothing is made on disk.
    IniFile ini(dir.file("missing-folder/zantrel.INI"));
    EXPECT_THROW(ini.writeString("A", "k", "v"), IniWriteError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing-folder")));
}

TEST_F(IniFileTest, AFailedWriteNamesTheFileAndTheSystemsReason) {
    // Neither can be got round by root.
    const std::string missingFolder = dir.file("missing-folder/zantrel.INI");
    const std::string folder = dir.file("folder.INI");
    // A directory cannot be replaced by a file, even by root; reading it still gives no pairs.
    std::filesystem::create_directory(folder);
    for (const std::string& target : {missingFolder, folder}) {
        IniFile ini(target);
        EXPECT_TRUE(ini.readSectionPairs("A").empty()) << target;
        try {
            ini.writeString("A", "k", "v");
            ADD_FAILURE() << "no error writing " << target;
        } catch (const IniWriteError& e) {
            EXPECT_EQ(e.path(), target);
            EXPECT_FALSE(e.reason().empty()) << target;
        }
    }
    // The directory is left as it was, still empty.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

struct PathCase {
    const char* exe;
    const char* ini;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.exe;
}

class SettingsPathTest : public ::testing::TestWithParam<PathCase> {};

// The last extension of the program path is replaced by .INI, or .INI is appended when there is
// none; a dot in a folder name is not taken for an extension.
TEST_P(SettingsPathTest, ReplacesOrAddsTheExtension) {
    EXPECT_EQ(settingsPathFor(GetParam().exe), GetParam().ini);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsPathTest,
    ::testing::Values(PathCase{"/opt/zantrel/zantrel", "/opt/zantrel/zantrel.INI"},
                      PathCase{"/opt/zantrel/zantrel.bin", "/opt/zantrel/zantrel.INI"},
                      PathCase{"/home/a.b/zantrel", "/home/a.b/zantrel.INI"},
                      PathCase{"/x/tool.v2.run", "/x/tool.v2.INI"}));

} // namespace
