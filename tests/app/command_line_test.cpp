/*
 * Tests parseCommandLine and pageObjectName. A table of cases drives one parameterised test: each
 * case gives the arguments after the program name and the expected action, settings path, start
 * page, exit code and a fragment of the output. Separate tests cover the --lang option and check
 * that every entry of pageAliases resolves both by alias and by object name.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// An empty outputContains accepts any output, because every string contains the empty string.
struct ArgsCase {
    const char* name;
    QStringList args; // after the program name
    Action action;
    const char* settings;
    const char* page;
    int exitCode;
    const char* outputContains;
};

// Makes gtest print the case's name in failure messages rather than the struct's raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseCommandLine : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ParseCommandLine, ReadsOptionsAndRejectsMistakes) {
    const ArgsCase& c = GetParam();
    // A path is prepended as the program name; the "7.0" passed here is the version the --version
    // cases expect to find in the output.
    const CommandLine got =
        parseCommandLine(QStringList{QStringLiteral("/usr/bin/zantrel")} + c.args, "7.0");
    EXPECT_EQ(got.action, c.action);
    EXPECT_EQ(got.settingsPath, QString::fromUtf8(c.settings));
    EXPECT_EQ(got.startPage, QString::fromUtf8(c.page));
    EXPECT_EQ(got.exitCode, c.exitCode);
    // On failure the whole output is streamed, so the missing fragment can be compared with it.
    EXPECT_TRUE(got.output.contains(QString::fromUtf8(c.outputContains)))
        << got.output.toStdString();
}

// In these cases every Fail exits with 2 and names the offending option or value, while help,
// version and plain runs exit with 0. The last case shows that --help wins even after an unknown
// option.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLine,
    ::testing::Values(
        ArgsCase{"nothing", {}, Action::Run, "", "", 0, ""},
        ArgsCase{
            "settings", {"--settings", "/tmp/a b.INI"}, Action::Run, "/tmp/a b.INI", "", 0, ""},
        ArgsCase{"settings_equals", {"--settings=x.INI"}, Action::Run, "x.INI", "", 0, ""},
        ArgsCase{"settings_empty", {"--settings="}, Action::Fail, "", "", 2, "--settings"},
        ArgsCase{"settings_without_value", {"--settings"}, Action::Fail, "", "", 2, "settings"},
        ArgsCase{"page_alias", {"--page", "serial"}, Action::Run, "", "tsCOMTest", 0, ""},
        ArgsCase{"page_alias_any_case",
                 {"--page", "HexSettings"},
                 Action::Run,
                 "",
                 "tsHexEDSettings",
                 0,
                 ""},
        ArgsCase{
            "page_object_name", {"--page=ColorResister"}, Action::Run, "", "ColorResister", 0, ""},
        ArgsCase{"page_and_settings",
                 {"--page", "rt", "--settings", "s.INI"},
                 Action::Run,
                 "s.INI",
                 "RTCalc",
                 0,
                 ""},
        ArgsCase{"page_unknown_lists_choices",
                 {"--page", "about"},
                 Action::Fail,
                 "",
                 "",
                 2,
                 "hexeditor (tsHexEditor)"},
        ArgsCase{"page_empty", {"--page="}, Action::Fail, "", "", 2, "unknown page"},
        ArgsCase{"unknown_option", {"--frobnicate"}, Action::Fail, "", "", 2, "frobnicate"},
        ArgsCase{"stray_argument", {"file.hex"}, Action::Fail, "", "", 2, "file.hex"},
        ArgsCase{"version", {"--version"}, Action::ShowVersion, "", "", 0, "zantrel 7.0\n"},
        ArgsCase{"version_short", {"-v"}, Action::ShowVersion, "", "", 0, "zantrel 7.0"},
        ArgsCase{"help", {"--help"}, Action::ShowHelp, "", "", 0, "Usage: zantrel [options]"},
        ArgsCase{"help_lists_pages", {"-h"}, Action::ShowHelp, "", "", 0, "monitor (tsSerialMon)"},
        ArgsCase{
            "lang_unknown", {"--lang", "de"}, Action::Fail, "", "", 2, "unknown language 'de'"},
        ArgsCase{"lang_without_value", {"--lang"}, Action::Fail, "", "", 2, "lang"},
        ArgsCase{"help_lists_lang", {"--help"}, Action::ShowHelp, "", "", 0, "--lang <LANG>"},
        ArgsCase{"help_wins_over_a_mistake",
                 {"--bogus", "--help"},
                 Action::ShowHelp,
                 "",
                 "",
                 0,
                 "--settings <FILE>"}));

// Language codes match without regard to case, a valid --lang still leaves the action as Run, and
// without --lang the language stays unset.
TEST(ParseCommandLine, LangChoosesTheInterfaceLanguage) {
    const auto parse = [](const char* code) {
        return parseCommandLine(
            {QStringLiteral("zantrel"), QStringLiteral("--lang"), QString::fromUtf8(code)}, "7.0");
    };
    EXPECT_EQ(parse("en").language, UiLanguage::English);
    EXPECT_EQ(parse("ZH").language, UiLanguage::Chinese);
    EXPECT_EQ(parse("en").action, Action::Run);
    EXPECT_EQ(parseCommandLine({QStringLiteral("zantrel")}, "7.0").language, std::nullopt);
}

// Each alias and each object name resolves to the object name. A name outside the table, and "ser"
// (a prefix of the alias "serial"), both give nullopt.
TEST(PageObjectName, EveryAliasAndObjectNameMapsToItsPage) {
    for (const PageAlias& p : pageAliases()) {
        EXPECT_EQ(pageObjectName(QString::fromLatin1(p.alias)), QString::fromLatin1(p.objectName));
        EXPECT_EQ(pageObjectName(QString::fromLatin1(p.objectName)),
                  QString::fromLatin1(p.objectName));
    }
    EXPECT_EQ(pageObjectName(QStringLiteral("TabSheet1")), std::nullopt);
    EXPECT_EQ(pageObjectName(QStringLiteral("ser")), std::nullopt);
}

} // namespace
