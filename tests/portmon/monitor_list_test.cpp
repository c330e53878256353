// The monitor list's rows, log and saved lines, filter, sizes and times.
#include "portmon/monitor_list.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace portmon {
namespace {

using Fields = std::vector<std::string>;
using Outcome = MonitorRows::Outcome;

// Builds an expected row from the sequence number and the seven shown columns.
MonitorRow row(uint32_t sequence, std::array<std::string, kMonitorColumns> columns) {
    return {sequence, std::move(columns)};
}

TEST(MonitorRows, NewRequestsAddRowsAndCompletionsFillTheirNonEmptyFields) {
    MonitorRows rows;
    // Columns are the sequence number, the time text, then the first five fields.
    auto r = rows.apply(7, {"app:1", "IRP_MJ_WRITE", "/dev/ttyS0", "", "41 42"}, "10:00:00");
    EXPECT_EQ(r.outcome, Outcome::Added);
    EXPECT_EQ(r.row, 0u);
    rows.apply(8, {"app:1", "IRP_MJ_READ", "/dev/ttyS0", "", ""}, "10:00:01");
    // A completion that leaves the port and content empty keeps them.
    r = rows.apply(7, {"", "", "", "SUCCESS", ""}, "10:00:02");
    EXPECT_EQ(r.outcome, Outcome::Updated);
    EXPECT_EQ(r.row, 0u);
    // A completion's time, empty or not, never replaces the request's time; row 0 also kept
    // 10:00:00.
    r = rows.apply(8, {"", "", "", "SUCCESS", "4F 4B"}, "");
    EXPECT_EQ(r.row, 1u);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(0),
              row(7, {"7", "10:00:00", "app:1", "IRP_MJ_WRITE", "/dev/ttyS0", "SUCCESS", "41 42"}));
    EXPECT_EQ(rows.at(1),
              row(8, {"8", "10:00:01", "app:1", "IRP_MJ_READ", "/dev/ttyS0", "SUCCESS", "4F 4B"}));
}

// A completion is searched from the newest row back, stopping at the first row with a smaller
// sequence number; an update writes only the result column, and a miss leaves every row as it was.
TEST(MonitorRows, CompletionSearchStopsAtTheFirstSmallerNumber) {
    struct Case {
        const char* name;
        std::vector<uint32_t> requests;
        uint32_t completion;
        Outcome outcome;
        size_t row;
    };
    const Case cases[] = {
        {"last row", {1, 2, 3}, 3, Outcome::Updated, 2},
        {"earlier row", {1, 2, 3}, 1, Outcome::Updated, 0},
        {"gone", {4, 5}, 3, Outcome::NotFound, 0},
        // Numbers out of order: 2 sits behind 1 and the search gives up at 1.
        {"behind a smaller number", {2, 1}, 2, Outcome::NotFound, 0},
        {"newer than every row", {1, 2}, 9, Outcome::NotFound, 0},
        {"empty list", {}, 1, Outcome::NotFound, 0},
    };
    for (const Case& c : cases) {
        MonitorRows rows;
        for (uint32_t s : c.requests)
            rows.apply(s, {"app", "REQ"}, "");
        const auto before = rows.rows();
        const auto r = rows.apply(c.completion, {"", "", "", "DONE"}, "");
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        if (c.outcome == Outcome::Updated) {
            EXPECT_EQ(r.row, c.row) << c.name;
            EXPECT_EQ(rows.at(r.row).columns[5], "DONE") << c.name;
        } else {
            EXPECT_EQ(rows.rows(), before) << c.name;
        }
    }
}

TEST(MonitorRows, AFullListIsEmptiedBeforeTheNextRequest) {
    struct Case {
        uint32_t maxLines;
        int requests;
        std::vector<uint32_t> expected; // sequence numbers left
    };
    // A limit of 0 acts as 1. With limit 3 and 7 requests, the fourth finds three rows and empties
    // the list, rows 4 to 6 fill it again, and the seventh empties it once more, leaving only 7.
    const Case cases[] = {
        {3, 3, {1, 2, 3}}, {3, 4, {4}}, {3, 7, {7}}, {1, 2, {2}}, {0, 1, {1}}, {0, 5, {5}},
    };
    for (const Case& c : cases) {
        MonitorRows rows;
        rows.setMaxLines(c.maxLines);
        bool clearedSeen = false;
        for (int i = 1; i <= c.requests; ++i)
            clearedSeen |= rows.apply(uint32_t(i), {"app"}, "").cleared;
        std::vector<uint32_t> left;
        for (const auto& r : rows.rows())
            left.push_back(r.sequence);
        EXPECT_EQ(left, c.expected) << c.maxLines << " " << c.requests;
        // cleared is reported by the request that empties the list, which happens only once the
        // requests exceed the limit.
        EXPECT_EQ(clearedSeen, c.requests > int(std::max(c.maxLines, 1u)))
            << c.maxLines << " " << c.requests;
    }
    // A completion never empties the list.
    MonitorRows rows;
    rows.setMaxLines(1);
    rows.apply(1, {"app"}, "");
    EXPECT_FALSE(rows.apply(1, {"", "X"}, "").cleared);
    EXPECT_EQ(rows.size(), 1u);
}

TEST(MonitorRows, ExtraFieldsAreNotShownAndNoFieldsChangeNothing) {
    MonitorRows rows;
    // Only five fields have columns, so f and g are dropped from the row.
    rows.apply(1, {"a", "b", "c", "d", "e", "f", "g"}, "t");
    EXPECT_EQ(rows.at(0).columns,
              (std::array<std::string, kMonitorColumns>{"1", "t", "a", "b", "c", "d", "e"}));
    // An empty field list is rejected and adds no row.
    EXPECT_EQ(rows.apply(2, {}, "t").outcome, Outcome::NoFields);
    EXPECT_EQ(rows.size(), 1u);
}

// A log line puts a tab after every field, the last included, then CRLF, and keeps fields beyond
// the five columns; a completion with no row, or no fields, writes just CRLF.
TEST(MonitorLines, LogLine) {
    struct Case {
        Fields fields;
        Outcome outcome;
        std::string line;
    };
    const Case cases[] = {
        {{"app:1", "IRP_MJ_WRITE", "/dev/ttyS0", "", "41"},
         Outcome::Added,
         "app:1\tIRP_MJ_WRITE\t/dev/ttyS0\t\t41\t\r\n"},
        {{"", "", "", "SUCCESS", ""}, Outcome::Updated, "\t\t\tSUCCESS\t\t\r\n"},
        {{"", "", "", "SUCCESS", ""}, Outcome::NotFound, "\r\n"},
        {{}, Outcome::NoFields, "\r\n"},
        {{"a", "b", "c", "d", "e", "f"}, Outcome::Added, "a\tb\tc\td\te\tf\t\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monitorLogLine(c.fields, c.outcome), c.line);
}

TEST(MonitorLines, SavedLine) {
    // Saved lines put tabs only between the seven columns, so unlike log lines there is no tab
    // before the CRLF.
    EXPECT_EQ(monitorSavedLine(row(12, {"12", "10:00:00", "app:1", "IRP_MJ_READ", "/dev/ttyS0",
                                        "SUCCESS", "4F 4B"})),
              "12\t10:00:00\tapp:1\tIRP_MJ_READ\t/dev/ttyS0\tSUCCESS\t4F 4B\r\n");
    EXPECT_EQ(monitorSavedLine(row(3, {"3", "", "a", "", "", "", ""})), "3\t\ta\t\t\t\t\r\n");
}

// Empty include text becomes *, and both lists are uppercased in ASCII while other characters pass
// through unchanged.
TEST(MonitorFilter, IncludeExcludeAndFlags) {
    struct Case {
        std::string include, exclude;
        bool reads, writes;
        CaptureFilter expected;
    };
    const Case cases[] = {
        {"", "", true, true, {"*", "", true, true}},
        {"irp_mj_read;Irp_Mj_Write",
         "",
         true,
         false,
         {"IRP_MJ_READ;IRP_MJ_WRITE", "", true, false}},
        {"*", "*tcgets*", false, true, {"*", "*TCGETS*", false, true}},
        {"串口*", "", false, false, {"串口*", "", false, false}},
    };
    for (const Case& c : cases) {
        const auto r = monitorFilter(c.include, c.exclude, c.reads, c.writes);
        ASSERT_TRUE(r.filter) << c.include;
        EXPECT_EQ(r.filter->include, c.expected.include);
        EXPECT_EQ(r.filter->exclude, c.expected.exclude);
        EXPECT_EQ(r.filter->recordReads, c.expected.recordReads);
        EXPECT_EQ(r.filter->recordWrites, c.expected.recordWrites);
    }
    // 127 bytes fit with their NUL; one more would be cut, so it is refused.
    EXPECT_TRUE(monitorFilter(std::string(127, 'a'), std::string(127, 'b'), true, true).filter);
    // 128 bytes is one too many; 125 x's plus a three-byte UTF-8 character also make 128, so the
    // limit counts bytes, not characters.
    for (const auto& [include, exclude] :
         {std::pair{std::string(128, 'a'), std::string()},
          std::pair{std::string("*"), std::string(125, 'x') + "串"}}) {
        const auto r = monitorFilter(include, exclude, true, true);
        EXPECT_FALSE(r.filter);
        EXPECT_FALSE(r.failure.empty());
    }
}

// Data length is capped at 8192 and line count at 999, with limited set; hex with 0x is read.
// Unreadable text, including a number too large, gives 64 with a message, while -1 wraps to a huge
// value and is only capped.
TEST(MonitorSizes, DataLengthAndMaxLines) {
    struct Case {
        const char* text;
        SizeSetting bytes;
        SizeSetting lines;
    };
    const Case cases[] = {
        {"64", {64, false, ""}, {64, false, ""}},
        {"0", {0, false, ""}, {0, false, ""}},
        {"999", {999, false, ""}, {999, false, ""}},
        {"1000", {1000, false, ""}, {999, true, ""}},
        {"8192", {8192, false, ""}, {999, true, ""}},
        {"8193", {8192, true, ""}, {999, true, ""}},
        // Negative numbers are huge as unsigned ones.
        {"-1", {8192, true, ""}, {999, true, ""}},
        {"0x10", {16, false, ""}, {16, false, ""}},
        {"", {64, false, kBadDataLengthMessage}, {64, false, kBadMaxLinesMessage}},
        {"12a", {64, false, kBadDataLengthMessage}, {64, false, kBadMaxLinesMessage}},
        {"99999999999", {64, false, kBadDataLengthMessage}, {64, false, kBadMaxLinesMessage}},
    };
    for (const Case& c : cases) {
        const auto bytes = parseDataLength(c.text);
        EXPECT_EQ(bytes.value, c.bytes.value) << c.text;
        EXPECT_EQ(bytes.limited, c.bytes.limited) << c.text;
        EXPECT_EQ(bytes.failure, c.bytes.failure) << c.text;
        const auto lines = parseMaxLines(c.text);
        EXPECT_EQ(lines.value, c.lines.value) << c.text;
        EXPECT_EQ(lines.limited, c.lines.limited) << c.text;
        EXPECT_EQ(lines.failure, c.lines.failure) << c.text;
    }
}

TEST(MonitorTime, LocalTimeOfDay) {
    // A zero file time gives empty text.
    EXPECT_EQ(monitorTimeText(0), "");
    // Built from a local time so the expected text holds in any time zone; the 250 ms are dropped.
    const QDateTime local(QDate(2026, 3, 4), QTime(13, 5, 9, 250));
    const uint64_t fileTime = fileTimeFromUnixNs(uint64_t(local.toMSecsSinceEpoch()) * 1000000);
    EXPECT_EQ(monitorTimeText(fileTime), "13:05:09");
    // The panel text takes milliseconds since the epoch, not a file time.
    EXPECT_EQ(lostEventsPanelText(local.toMSecsSinceEpoch(), 1234), "13:05:09 丢失:1234");
}

// A count comes only from a notice record whose second field names lost events or lost records and
// whose fourth field starts with a number; any other kind, label, wording or empty text gives
// nothing.
TEST(MonitorNotices, LostEventCounts) {
    struct Case {
        uint8_t kind;
        std::string text;
        std::optional<uint64_t> count;
    };
    const Case cases[] = {
        {kRecordNotice,
         "zantrel-portmond\tEVENTS LOST\t\t17 events dropped by the kernel (buffer full)\t", 17},
        {kRecordNotice, "zantrel-portmond\tRECORDS LOST\t\t3 records not fetched in time\t", 3},
        {kRecordRequest, "zantrel-portmond\tEVENTS LOST\t\t17 events\t", std::nullopt},
        {kRecordNotice, "zantrel-portmond\tSOMETHING\t\t17\t", std::nullopt},
        {kRecordNotice, "zantrel-portmond\tEVENTS LOST\t\tmany\t", std::nullopt},
        {kRecordNotice, "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lostEventCount({1, c.kind, 0, c.text}), c.count) << c.text;
}

} // namespace
} // namespace portmon
