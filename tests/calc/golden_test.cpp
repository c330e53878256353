// The comparison behind every golden-file test.

#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using ::testing::HasSubstr;

// One row for describeDifference: the two texts and the exact report they must produce.
struct DiffCase {
    const char* name;
    std::string expected, actual;
    std::string report;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

class GoldenDifference : public ::testing::TestWithParam<DiffCase> {};

TEST_P(GoldenDifference, ShowsTheFirstDifferingLineWithItsInvisibleBytes) {
    EXPECT_EQ(golden::describeDifference(GetParam().expected, GetParam().actual),
              GetParam().report);
}

// A report opens with byte and line counts, where a last line without LF still counts and 1 takes
// the singular. It then names the first differing line, shows up to three equal lines before it,
// then up to three lines from it in the expected text (-) and the actual text (+). Tabs, carriage
// returns, backslashes and control bytes are escaped, trailing blanks get a visible marker, a
// missing final LF reads [no LF], and a line past the end reads [end of text].
INSTANTIATE_TEST_SUITE_P(
    Cases, GoldenDifference,
    ::testing::Values(DiffCase{"ChangedValueAfterContext", "a\nb\nc\nd\ne\nf\ng\nh\n",
                               "a\nb\nc\nd\nE\nf\ng\nh\n",
                               "expected 16 bytes in 8 lines, actual 16 bytes in 8 lines\n"
                               "first difference at line 5\n"
                               "  2: b\n"
                               "  3: c\n"
                               "  4: d\n"
                               "- 5: e\n"
                               "- 6: f\n"
                               "- 7: g\n"
                               "+ 5: E\n"
                               "+ 6: f\n"
                               "+ 7: g\n"},
                      DiffCase{"CarriageReturnAndTabs", "x\n\tDB\t01H\n", "x\n\tDB\t01H\r\n",
                               "expected 10 bytes in 2 lines, actual 11 bytes in 2 lines\n"
                               "first difference at line 2\n"
                               "  1: x\n"
                               "- 2: \\tDB\\t01H\n"
                               "- 3: [end of text]\n"
                               "+ 2: \\tDB\\t01H\\r\n"
                               "+ 3: [end of text]\n"},
                      DiffCase{"TrailingBlanksAndBlankLines", "};\n \nend\\", "};  \n\nend\\",
                               "expected 9 bytes in 3 lines, actual 10 bytes in 3 lines\n"
                               "first difference at line 1\n"
                               "- 1: };\n"
                               "- 2: \xC2\xB7\n"
                               "- 3: end\\\\[no LF]\n"
                               "+ 1: };\xC2\xB7\xC2\xB7\n"
                               "+ 2: \n"
                               "+ 3: end\\\\[no LF]\n"},
                      DiffCase{"MissingLastLineFeed", "};\n", "};",
                               "expected 3 bytes in 1 line, actual 2 bytes in 1 line\n"
                               "first difference at line 1\n"
                               "- 1: };\n"
                               "- 2: [end of text]\n"
                               "+ 1: };[no LF]\n"
                               "+ 2: [end of text]\n"},
                      DiffCase{"ExtraLines", "a\n", "a\nb\x01\n\n",
                               "expected 2 bytes in 1 line, actual 6 bytes in 3 lines\n"
                               "first difference at line 2\n"
                               "  1: a\n"
                               "- 2: [end of text]\n"
                               "+ 2: b\\x01\n"
                               "+ 3: \n"
                               "+ 4: [end of text]\n"},
                      DiffCase{"EmptyExpected", "", "x",
                               "expected 0 bytes in 0 lines, actual 1 byte in 1 line\n"
                               "first difference at line 1\n"
                               "- 1: [end of text]\n"
                               "+ 1: x[no LF]\n"
                               "+ 2: [end of text]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The failures one comparison reports, caught instead of failing this test.
std::vector<std::string> failuresOf(const std::string& path, const std::string& actual,
                                    bool update) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        // The fake reporter is active only inside this block, so failures from the comparison land
        // in results instead of failing this test.
        golden::expectMatchesGoldenFile(path, actual, update);
    }
    std::vector<std::string> messages;
    // This loop runs after the reporter's scope has ended, so its EXPECT_TRUE reports to the real
    // test. Each caught failure must be nonfatal, meaning the comparison fails with EXPECT-style
    // checks and not ASSERT.
    for (int i = 0; i < results.size(); ++i) {
        EXPECT_TRUE(results.GetTestPartResult(i).nonfatally_failed());
        messages.push_back(results.GetTestPartResult(i).message());
    }
    return messages;
}

// Bytes are compared exactly, so CRLF against LF is a difference. With update off the golden file
// is left untouched, and the single failure carries the path, the describeDifference report and
// the hint about rewriting.
TEST(GoldenFile, EqualBytesPassAndADifferenceFailsWithItsDescription) {
    TempDir dir;
    const std::string path = dir.file("table.txt");
    writeFileBytes(path, "a\r\nb\n");
    EXPECT_THAT(failuresOf(path, "a\r\nb\n", false), ::testing::IsEmpty());

    const auto failures = failuresOf(path, "a\nb\n", false);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0],
                HasSubstr("text differs from golden file " + path + "\n" +
                          golden::describeDifference("a\r\nb\n", "a\nb\n") +
                          "ZANTREL_UPDATE_GOLDEN=1 rewrites the file with the actual text"));
    EXPECT_EQ(readFileBytes(path), "a\r\nb\n");
}

// With update off, a missing golden file gives one failure that names its path.
TEST(GoldenFile, AMissingFileFailsNamingItsPath) {
    TempDir dir;
    const std::string path = dir.file("missing.txt");
    const auto failures = failuresOf(path, "text", false);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("golden file " + path + " is missing"));
}

// With update on, a changed file is rewritten to the actual bytes and still counts as one failure
// that gives both sizes: "new \r\n" is 6 bytes and "old\n" is 4.
TEST(GoldenFile, UpdateRewritesChangedAndMissingFilesAndSaysSo) {
    TempDir dir;
    const std::string path = dir.file("table.txt");
    writeFileBytes(path, "old\n");
    auto failures = failuresOf(path, "new \r\n", true);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("rewrote golden file " + path));
    EXPECT_THAT(failures[0], HasSubstr("(6 bytes, was 4 bytes)"));
    EXPECT_EQ(readFileBytes(path), "new \r\n");

    const std::string added = dir.file("added.txt");
    failures = failuresOf(added, "x", true);
    ASSERT_EQ(failures.size(), 1u);
    // A file that did not exist reports "was missing", and a 1-byte text takes the singular
    // "byte".
    EXPECT_THAT(failures[0], HasSubstr("(1 byte, was missing)"));
    EXPECT_EQ(readFileBytes(added), "x");

    // A file that already holds the text is left alone and passes.
    EXPECT_THAT(failuresOf(path, "new \r\n", true), ::testing::IsEmpty());
}

// Only the exact value "1" asks for an update; "0", empty, "yes" and an unset variable all leave
// it off. The variable's previous value is saved first and restored at the end, and if it was
// unset it stays unset.
TEST(GoldenFile, UpdateIsAskedForWithTheValueOne) {
    const char* saved = std::getenv("ZANTREL_UPDATE_GOLDEN");
    // The text is copied because the pointer getenv returns may not stay valid once setenv changes
    // the same variable.
    const std::string savedValue = saved ? saved : "";
    for (const auto& [value, update] :
         {std::pair<const char*, bool>{"1", true}, {"0", false}, {"", false}, {"yes", false}}) {
        ::setenv("ZANTREL_UPDATE_GOLDEN", value, 1);
        EXPECT_EQ(golden::updateRequested(), update) << '"' << value << '"';
    }
    ::unsetenv("ZANTREL_UPDATE_GOLDEN");
    EXPECT_FALSE(golden::updateRequested());
    if (saved)
        ::setenv("ZANTREL_UPDATE_GOLDEN", savedValue.c_str(), 1);
}

} // namespace
