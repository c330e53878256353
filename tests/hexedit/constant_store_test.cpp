/*
 * Tests saving and loading projects and constant lists in an INI settings file. The "Projects"
 * section lists project names. A section named after each project holds MaxFlashSize and HexFile,
 * "<project> Constants" maps each constant name to its index, and "<project> <name>" holds Address
 * and Length. Without a project the names go into "Constants" and each constant's section is its
 * bare name. Names that would collide with another section or break the file's syntax are refused
 * before anything is written. Each action writes the file once, and a failed write names the file.
 */
#include "hexedit/constant_store.h"

#include "app/ini_file.h"
#include "tests/hexedit/file_writes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Only name, address and length are passed; the list assigns numbers itself.
ConstantList listOf(std::initializer_list<ConstantItem> items) {
    ConstantList list;
    for (const ConstantItem& i : items)
        list.merge(i.name, i.address, i.length);
    return list;
}

// Each test gets a fresh temporary directory, and `ini` points at a file there that does not exist
// yet.
class ConstantStore : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("zantrel.INI");
    IniFile ini{path};
};

TEST_F(ConstantStore, ProjectLayout) {
    const ConstantList list = listOf({{"", "table", "0054", "16"}, {"", "limits", "0064", "4"}});
    // The flash size is passed as text and read back by LoadProject as the integer 65536.
    ASSERT_TRUE(SaveProject(ini, "Board A", "65536", "/fw/board a.hex", list).written());
    EXPECT_EQ(ini.readSectionPairs("Projects"), (Pairs{{"Board A", ""}}));
    EXPECT_EQ(ini.readSectionPairs("Board A"),
              (Pairs{{"MaxFlashSize", "65536"}, {"HexFile", "/fw/board a.hex"}}));
    EXPECT_EQ(ini.readSectionPairs("Board A Constants"), (Pairs{{"table", "0"}, {"limits", "1"}}));
    EXPECT_EQ(ini.readSectionPairs("Board A table"),
              (Pairs{{"Address", "0054"}, {"Length", "16"}}));
    EXPECT_EQ(ini.readSectionPairs("Board A limits"),
              (Pairs{{"Address", "0064"}, {"Length", "4"}}));
    // Saving a project leaves the bare "Constants" section alone.
    EXPECT_FALSE(ini.sectionExists("Constants"));

    const ProjectContent loaded = LoadProject(ini, "Board A");
    EXPECT_EQ(loaded.maxFlashSize, 65536);
    EXPECT_EQ(loaded.hexFile, "/fw/board a.hex");
    // StoredConstant fields come in the order name, index, address, length.
    EXPECT_EQ(loaded.constants, (std::vector<StoredConstant>{{"table", "0", "0054", "16"},
                                                             {"limits", "1", "0064", "4"}}));
}

TEST_F(ConstantStore, SavingAgainReplacesTheNamesButLeavesOldSections) {
    ASSERT_TRUE(SaveProject(ini, "P", "1024", "", listOf({{"", "a", "0001", "1"}})).written());
    // The second save replaces the names section with b alone, but the section "P a" from the
    // first save is not removed.
    ASSERT_TRUE(SaveProject(ini, "P", "2048", "x.hex", listOf({{"", "b", "0002", "2"}})).written());
    EXPECT_EQ(ini.readSectionPairs("Projects"), (Pairs{{"P", ""}}));
    EXPECT_EQ(ini.readSectionPairs("P"), (Pairs{{"MaxFlashSize", "2048"}, {"HexFile", "x.hex"}}));
    EXPECT_EQ(ini.readSectionPairs("P Constants"), (Pairs{{"b", "0"}}));
    EXPECT_TRUE(ini.sectionExists("P a"));
}

TEST_F(ConstantStore, AProjectSavedWithAnEmptyListKeepsItsConstants) {
    ASSERT_TRUE(SaveProject(ini, "P", "1024", "", listOf({{"", "a", "0001", "1"}})).written());
    // Saving an empty list updates the size and hex file but keeps the names section.
    ASSERT_TRUE(SaveProject(ini, "P", "4096", "new.hex", ConstantList()).written());
    EXPECT_EQ(ini.readSectionPairs("P Constants"), (Pairs{{"a", "0"}}));
    const ProjectContent loaded = LoadProject(ini, "P");
    EXPECT_EQ(loaded.maxFlashSize, 4096);
    EXPECT_EQ(loaded.hexFile, "new.hex");
    EXPECT_EQ(loaded.constants.size(), 1u);
}

TEST_F(ConstantStore, MissingProjectKeysReadAsTheirDefaults) {
    // MaxFlashSize "abc" reads as 0, a missing HexFile reads as "", and constant c, which has no
    // "Q c" section, gets Address "0000" and Length "1".
    writeFileBytes(path, "[Projects]\r\nQ=\r\n[Q Constants]\r\nc=0\r\n[Q]\r\nMaxFlashSize=abc\r\n");
    const ProjectContent loaded = LoadProject(ini, "Q");
    EXPECT_EQ(loaded.maxFlashSize, 0);
    EXPECT_EQ(loaded.hexFile, "");
    EXPECT_EQ(loaded.constants, (std::vector<StoredConstant>{{"c", "0", "0000", "1"}}));
}

TEST_F(ConstantStore, LoadingWithoutAProjectReadsTheConstantsSection) {
    // With an empty project name the bare "Constants" and "[x]" sections are read. The singular
    // "[Project]" section supplies no flash size, so it stays 0.
    writeFileBytes(path, "[Constants]\r\nx=0\r\n[x]\r\nAddress=0010\r\nLength=2\r\n"
                         "[Project]\r\nMaxFlashSize=4096\r\n");
    const ProjectContent loaded = LoadProject(ini, "");
    EXPECT_EQ(loaded.maxFlashSize, 0);
    EXPECT_EQ(loaded.constants, (std::vector<StoredConstant>{{"x", "0", "0010", "2"}}));
}

TEST_F(ConstantStore, ProjectNamesTheFileCannotHoldAreRefusedBeforeWriting) {
    // "New Constants" is already listed as a project, which is what the last name collides with.
    const std::string before =
        "[Projects]\r\nOther=\r\nNew Constants=\r\n\r\n[Other]\r\nMaxFlashSize=1\r\n";
    // The names cover empty or blank text, leading and trailing blanks, characters that break INI
    // syntax ("]", "=", ";", "[", line breaks), program section names in any letter case, and the
    // names section of the existing project "Other", also in any case.
    const std::vector<std::string> names = {
        "",
        "   ",
        " Board",
        "Board ",
        "a]b",
        "a=b",
        "x\r\ny",
        ";x",
        "[x",
        "Projects",
        "project",
        "Constants",
        "LED7 Patterns",
        "Slaver Command List",
        "Serial Ports",
        "serial ports",
        "Serial Terminal",
        "Other Constants",
        "other constants",
        // Its constants section would be the listed project "New Constants".
        "New",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        writeFileBytes(path, before);
        const StoreResult r = SaveProject(ini, name, "1024", "", listOf({{"", "a", "0001", "1"}}));
        EXPECT_EQ(r.kind, StoreResult::Refused);
        EXPECT_FALSE(r.message.empty());
        // Byte-for-byte equality shows the refusal happens before any write.
        EXPECT_EQ(readFileBytes(path), before);
    }
}

TEST_F(ConstantStore, ConstantNamesAreCheckedWithTheirProjectPrefix) {
    const std::string before = "[Projects]\r\nBoard B=\r\n";
    // The section name is the project and constant name joined by a blank, so "Board" with "B"
    // becomes "Board B", a listed project.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LED7", "Patterns"}, // LED7 Patterns
        {"Serial", "Ports"},  // the serial terminal's ports
        {"Board", "B"},       // another project's section
        {"Board", "B Constants"},
        {"P", "Constants"}, // its own names section
        {"P", "a=b"},
        {"P", "]"},
    };
    for (const auto& [project, name] : cases) {
        SCOPED_TRACE(project + " / " + name);
        writeFileBytes(path, before);
        const StoreResult r = SaveProject(ini, project, "1024", "",
                                          listOf({{"", "ok", "0001", "1"}, {"", name, "0", "1"}}));
        EXPECT_EQ(r.kind, StoreResult::Refused);
        // The message quotes the offending constant name, and the valid "ok" constant is not
        // written either.
        EXPECT_NE(r.message.find(name), std::string::npos) << r.message;
        EXPECT_EQ(readFileBytes(path), before);
    }
}

TEST_F(ConstantStore, SavingAProjectUnderItsOwnNameAgainIsAllowed) {
    // A project's own entry in "Projects" is not a collision with itself.
    writeFileBytes(path, "[Projects]\r\nBoard=\r\n[Board]\r\nMaxFlashSize=1\r\n");
    EXPECT_TRUE(SaveProject(ini, "Board", "2", "", ConstantList()).written());
    EXPECT_EQ(ini.readString("Board", "MaxFlashSize"), "2");
}

// Without a project a constant's section is its bare name.
TEST_F(ConstantStore, AListConstantNamedLikeAProgramSectionIsRefused) {
    // "SERIAL PORTS" is compared without regard to case. "Var List" is refused though the file
    // does not hold it, so the reserved names do not depend on the file's content.
    const std::string before = "[Serial Ports]\r\n0=/dev/ttyUSB0\r\n";
    for (const char* name : {"Serial Ports", "SERIAL PORTS", "Projects", "Var List"}) {
        SCOPED_TRACE(name);
        writeFileBytes(path, before);
        const StoreResult r =
            SaveConstantList(ini, listOf({{"", "ok", "0001", "1"}, {"", name, "0002", "1"}}));
        EXPECT_EQ(r.kind, StoreResult::Refused);
        EXPECT_NE(r.message.find(name), std::string::npos) << r.message;
        EXPECT_EQ(readFileBytes(path), before);
    }
}

TEST_F(ConstantStore, LineBreaksInValuesAreRefused) {
    EXPECT_EQ(SaveProject(ini, "P", "1024", "a\nb.hex", ConstantList()).kind, StoreResult::Refused);
    EXPECT_EQ(SaveConstantList(ini, listOf({{"", "c", "00\r\n10", "1"}})).kind,
              StoreResult::Refused);
    // Both refusals come before any write, so the file is never created.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ConstantStore, ListSaveAndLoad) {
    EXPECT_TRUE(SaveConstantList(ini, ConstantList()).written());
    // An empty list counts as written but creates no file.
    EXPECT_FALSE(std::filesystem::exists(path));

    writeFileBytes(path, "[Constants]\r\nold=0\r\n");
    // The old names section is replaced, and the names are indexed in list order.
    ASSERT_TRUE(
        SaveConstantList(ini, listOf({{"", "b", "0020", "2"}, {"", "a", "0010", "1"}})).written());
    EXPECT_EQ(ini.readSectionPairs("Constants"), (Pairs{{"b", "0"}, {"a", "1"}}));

    ConstantList list = listOf({{"", "a", "FFFF", "9"}, {"", "z", "0001", "1"}});
    // Two constants are read. a is overwritten by the file (FFFF, 9 becomes 0010, 1), z stays, b
    // is appended, and the list is renumbered 1 to 3.
    EXPECT_EQ(LoadConstantList(ini, list), 2);
    EXPECT_EQ(list.items(),
              (std::vector<ConstantItem>{
                  {"1", "a", "0010", "1"}, {"2", "z", "0001", "1"}, {"3", "b", "0020", "2"}}));
}

TEST_F(ConstantStore, ANameListedTwiceInTheFileIsReadOnce) {
    // "a" and "A" count as one name, so the count is 2. b has no section and gets the defaults
    // 0000 and 1.
    writeFileBytes(path, "[Constants]\r\na=0\r\nA=1\r\nb=2\r\n[a]\r\nAddress=0010\r\n");
    ConstantList list;
    EXPECT_EQ(LoadConstantList(ini, list), 2);
    EXPECT_EQ(list.items(),
              (std::vector<ConstantItem>{{"1", "a", "0010", "1"}, {"2", "b", "0000", "1"}}));
}

TEST_F(ConstantStore, DeleteRemovesSectionsAndKeysAtOnce) {
    ConstantList list = listOf({{"", "a", "0001", "1"},
                                {"", "b", "0002", "1"},
                                {"", "c", "0003", "1"},
                                {"", "d", "0004", "1"}});
    ASSERT_TRUE(SaveConstantList(ini, list).written());
    // Indexes may come in any order. In the file the remaining keys keep their old values 1 and 3,
    // while the list renumbers its items 1 and 2.
    ASSERT_TRUE(DeleteListedConstants(ini, list, {2, 0}).written());
    EXPECT_EQ(list.items(),
              (std::vector<ConstantItem>{{"1", "b", "0002", "1"}, {"2", "d", "0004", "1"}}));
    EXPECT_EQ(ini.readSectionPairs("Constants"), (Pairs{{"b", "1"}, {"d", "3"}}));
    EXPECT_FALSE(ini.sectionExists("a"));
    EXPECT_FALSE(ini.sectionExists("c"));
    EXPECT_TRUE(ini.sectionExists("b"));
}

TEST_F(ConstantStore, DeleteNeverErasesASectionTheProgramKeepsDataIn) {
    // The constants share names with the Projects section, the project Board and Serial Ports.
    // Deleting them removes them from the list and from "Constants" but leaves those sections
    // intact.
    writeFileBytes(path, "[Projects]\r\nBoard=\r\n[Board]\r\nMaxFlashSize=1\r\n"
                         "[Serial Ports]\r\n0=/dev/ttyUSB0\r\n"
                         "[Constants]\r\nProjects=0\r\nBoard=1\r\nSerial Ports=2\r\n");
    ConstantList list;
    LoadConstantList(ini, list);
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(DeleteListedConstants(ini, list, {0, 1, 2}).written());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ini.readSectionPairs("Projects"), (Pairs{{"Board", ""}}));
    EXPECT_EQ(ini.readString("Board", "MaxFlashSize"), "1");
    EXPECT_EQ(ini.readSectionPairs("Serial Ports"), (Pairs{{"0", "/dev/ttyUSB0"}}));
    EXPECT_TRUE(ini.readSection("Constants").empty());
}

// However many constants, an action changes the settings file in one write:
// there is never a file with half of it.
TEST_F(ConstantStore, EachActionIsOneWriteOfTheFile) {
    writeFileBytes(path, "[Constants]\r\nold=0\r\n[old]\r\nAddress=0001\r\n");
    // FileWrites counts writes to `path`; take() returns the count and starts a new one, as its
    // uses below show.
    FileWrites writes(path);
    ASSERT_TRUE(writes.watching());
    ConstantList list =
        listOf({{"", "a", "0001", "1"}, {"", "b", "0002", "2"}, {"", "c", "0003", "3"}});

    ASSERT_TRUE(SaveConstantList(ini, list).written());
    EXPECT_EQ(writes.take(), 1) << "list";
    EXPECT_EQ(ini.readSectionPairs("Constants"), (Pairs{{"a", "0"}, {"b", "1"}, {"c", "2"}}));

    ASSERT_TRUE(SaveProject(ini, "P", "4096", "p.hex", list).written());
    EXPECT_EQ(writes.take(), 1) << "project";
    EXPECT_EQ(ini.readSectionPairs("Projects"), (Pairs{{"P", ""}}));
    EXPECT_EQ(ini.readSectionPairs("P c"), (Pairs{{"Address", "0003"}, {"Length", "3"}}));

    ASSERT_TRUE(DeleteListedConstants(ini, list, {0, 2}).written());
    EXPECT_EQ(writes.take(), 1) << "delete";
    EXPECT_EQ(ini.readSectionPairs("Constants"), (Pairs{{"b", "1"}}));
    EXPECT_FALSE(ini.sectionExists("a"));
    EXPECT_FALSE(ini.sectionExists("c"));

    // Deleting what the file does not hold writes nothing.
    ConstantList absent = listOf({{"", "zz", "0001", "1"}});
    // A separate IniFile erases the names directly, and the take() that follows discards this
    // write from the count.
    IniFile(path).eraseSection("Constants");
    writes.take();
    // None of the names are in the file, so the delete succeeds without writing.
    ASSERT_TRUE(DeleteListedConstants(ini, absent, {0}).written());
    EXPECT_EQ(writes.take(), 0);
}

TEST_F(ConstantStore, AFailedWriteNamesTheFile) {
    // The parent directory does not exist, so the write must fail, and the message must include
    // the file's path.
    IniFile nowhere(dir.file("missing/zantrel.INI"));
    const StoreResult r = SaveProject(nowhere, "P", "1", "", listOf({{"", "a", "0", "1"}}));
    EXPECT_EQ(r.kind, StoreResult::WriteFailed);
    EXPECT_NE(r.message.find("missing/zantrel.INI"), std::string::npos) << r.message;
}

} // namespace
