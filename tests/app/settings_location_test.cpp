/*
 * Tests chooseSettingsLocation. It picks the settings file from the command line, a file beside
 * the program or one in the user's config folder. Disk checks go through the exists and writable
 * callbacks of a SettingsFileSystem. Each case uses real files in a temporary folder but makes
 * listed paths read-only by wrapping the real writable check. That way the cases hold even when
 * run as root.
 */
#include "app/settings_location.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// One start-up situation: what exists and what may be written, beside the
// program and in the user's folder.
struct LocationCase {
    const char* name;
    bool besideExists;
    bool besideWritable; // the file beside the program
    bool folderWritable; // the program's folder
    bool userExists;
    // Empty means no path was given.
    const char* commandLine;
    // The place that must be chosen. Its path follows from the folders set up in the test.
    SettingsPlace expected;
};

// Prints the case name, so a failure names the situation.
void PrintTo(const LocationCase& c, std::ostream* os) {
    *os << c.name;
}

class ChooseSettingsLocation : public ::testing::TestWithParam<LocationCase> {
protected:
    TempDir dir;
};

TEST_P(ChooseSettingsLocation, PicksThePlaceThatCanWork) {
    const LocationCase& c = GetParam();
    const std::string programFolder = dir.file("opt");
    const std::string userFolder = dir.file("home/.config/zantrel");
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(userFolder);
    const std::string exe = programFolder + "/zantrel";
    const std::string beside = programFolder + "/zantrel.INI";
    const std::string user = userFolder + "/zantrel.INI";
    if (c.besideExists)
        writeFileBytes(beside, "[Project]\n");
    if (c.userExists)
        writeFileBytes(user, "[Project]\n");

    // Real existence; writability as the case says (root may write anywhere).
    std::set<std::string> readOnly;
    if (!c.besideWritable)
        readOnly.insert(beside);
    if (!c.folderWritable)
        readOnly.insert(programFolder);
    SettingsFileSystem fs = realSettingsFileSystem();
    const auto realWritable = fs.writable;
    // Existence stays real, but a path counts as writable only if it is off the readOnly list and
    // really writable. readOnly is captured by reference, so the list must outlive fs.
    fs.writable = [&](const std::string& path) {
        return !readOnly.count(path) && realWritable(path);
    };

    const SettingsLocation got = chooseSettingsLocation(c.commandLine, exe, userFolder, fs);
    EXPECT_EQ(got.place, c.expected);
    switch (c.expected) {
    case SettingsPlace::CommandLine:
        EXPECT_EQ(got.path, c.commandLine);
        break;
    case SettingsPlace::BesideProgram:
        EXPECT_EQ(got.path, beside);
        break;
    case SettingsPlace::UserConfig:
        EXPECT_EQ(got.path, user);
        break;
    }
}

constexpr auto Beside = SettingsPlace::BesideProgram;
constexpr auto User = SettingsPlace::UserConfig;
constexpr auto Given = SettingsPlace::CommandLine;

// A given command-line path always wins. Otherwise a writable file beside the program wins, even
// over a user file, and a read-only one sends the choice to the user folder. With no file beside
// the program, an existing user file wins. Failing that, the program folder is used if it is
// writable.
INSTANTIATE_TEST_SUITE_P(
    Situations, ChooseSettingsLocation,
    ::testing::Values(
        LocationCase{"first_start_in_writable_folder", false, true, true, false, "", Beside},
        LocationCase{"first_start_in_read_only_folder", false, true, false, false, "", User},
        LocationCase{"writable_file_beside", true, true, true, false, "", Beside},
        LocationCase{"writable_file_beside_wins_over_user_file", true, true, false, true, "",
                     Beside},
        LocationCase{"read_only_file_beside", true, false, true, false, "", User},
        LocationCase{"read_only_file_beside_and_folder", true, false, false, false, "", User},
        LocationCase{"writable_folder_but_user_file_exists", false, true, true, true, "", User},
        LocationCase{"read_only_folder_user_file_exists", false, true, false, true, "", User},
        LocationCase{"command_line_over_file_beside", true, true, true, false, "/tmp/other.ini",
                     Given},
        LocationCase{"command_line_over_user_file", false, true, false, true, "rel/x.INI", Given}));

// Root may write to /usr/bin, but an installed program keeps its settings in
// the user's folder, never beside itself.
TEST(ChooseSettingsLocationInstalled, SystemFoldersNeverHoldSettings) {
    SettingsFileSystem everythingWritable;
    // Only the /usr/bin file exists, and everything is writable. So the user folder can be chosen
    // only because the program sits in a system folder.
    everythingWritable.exists = [](const std::string& path) {
        return path == "/usr/bin/zantrel.INI";
    };
    everythingWritable.writable = [](const std::string&) { return true; };
    for (const char* exe : {"/usr/bin/zantrel", "/usr/local/bin/zantrel", "/usr/bin/../bin/zantrel",
                            "/bin/zantrel"}) {
        const SettingsLocation got =
            chooseSettingsLocation("", exe, "/root/.config/zantrel", everythingWritable);
        EXPECT_EQ(got.place, SettingsPlace::UserConfig) << exe;
        EXPECT_EQ(got.path, "/root/.config/zantrel/zantrel.INI") << exe;
    }
    // Folders merely named like them stay portable.
    EXPECT_EQ(chooseSettingsLocation("", "/home/a/usr/bin/zantrel", "/root/.config/zantrel",
                                     everythingWritable)
                  .path,
              "/home/a/usr/bin/zantrel.INI");
}

TEST(RealSettingsFileSystem, TellsFilesAndFoldersApart) {
    TempDir dir;
    const SettingsFileSystem fs = realSettingsFileSystem();
    writeFileBytes(dir.file("a.INI"), "x");
    EXPECT_TRUE(fs.exists(dir.file("a.INI")));
    // Writable holds for an existing file and an existing folder. It is false for a missing file
    // or folder, which exists also reports as missing.
    EXPECT_TRUE(fs.writable(dir.file("a.INI")));
    EXPECT_TRUE(fs.writable(dir.path()));
    EXPECT_FALSE(fs.exists(dir.file("missing.INI")));
    EXPECT_FALSE(fs.writable(dir.file("missing.INI")));
    EXPECT_FALSE(fs.writable(dir.file("missing/folder")));
}

} // namespace
