/*
 * Checks the history log format and file, and the helpers that turn the send box text into bytes,
 * lines and progress text. historyRecord builds one record, HistoryFile writes such records to the
 * file it opened, and sendBytes, sendLines and sendProgressText derive what is sent and what is
 * shown while sending.
 */
#include "serial/history_file.h"
#include "serial/send_text.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// A fixed time whose milliseconds are below 100, so the record must pad them to three digits.
const QDateTime kWhen(QDate(2024, 3, 5), QTime(7, 8, 9, 45));

// Each record starts with CR LF, then the time to the millisecond, a tab and the tag, with the
// data appended as raw bytes, so binary data and an empty payload pass unchanged.
TEST(HistoryRecord, LeadingCrLfDateTimeTabTagData) {
    struct Case {
        std::string_view tag;
        std::string data;
        std::string record;
    };
    const std::vector<Case> cases = {
        {kSendTag, "ABC", "\r\n2024-03-05 07:08:09.045\tSend:  ABC"},
        {kSendFileTag, "/tmp/a b.bin", "\r\n2024-03-05 07:08:09.045\tSend File:  /tmp/a b.bin"},
        {kReceivedTag, "", "\r\n2024-03-05 07:08:09.045\tReceived:  "},
        {kReceivedTag, std::string("\x01\xFF", 2),
         "\r\n2024-03-05 07:08:09.045\tReceived:  \x01\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historyRecord(kWhen, c.tag, c.data), c.record);
}

// Each write must reach the file at once, a write after close must fail, and opening an existing
// file again must empty it.
TEST(HistoryFile, WritesRecordsAtOnceAndTruncatesOnReopen) {
    TempDir dir;
    const std::string path = dir.file("LogFile.log");
    HistoryFile file;
    ASSERT_TRUE(file.open(QString::fromStdString(path)));
    ASSERT_TRUE(file.write(kSendTag, "a\nb", kWhen));
    // Flushed: readable while the file stays open.
    EXPECT_EQ(readFileBytes(path), "\r\n2024-03-05 07:08:09.045\tSend:  a\nb");
    ASSERT_TRUE(file.write(kReceivedTag, "x", kWhen));
    file.close();
    EXPECT_FALSE(file.write(kReceivedTag, "y", kWhen));
    ASSERT_TRUE(file.open(QString::fromStdString(path)));
    file.close();
    EXPECT_EQ(readFileBytes(path), "");
}

// A path inside a directory that does not exist cannot be opened; the file must stay closed and
// errorString must not be empty.
TEST(HistoryFile, OpenFailureNamesTheReason) {
    TempDir dir;
    HistoryFile file;
    EXPECT_FALSE(file.open(QString::fromStdString(dir.file("missing/LogFile.log"))));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.errorString().isEmpty());
}

// LF becomes CR LF in the bytes sent, and CR LF input is kept as it is. sendLines drops one
// trailing empty line but keeps empty lines in between, and text is encoded as UTF-8.
TEST(SendText, LinesJoinedByCrLf) {
    struct Case {
        QString memo;
        QByteArray bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"ABC", "ABC", {"ABC"}},
        {"AB\nCD", "AB\r\nCD", {"AB", "CD"}},
        {"AB\nCD\n", "AB\r\nCD\r\n", {"AB", "CD"}},
        {"AB\n\nCD", "AB\r\n\r\nCD", {"AB", "", "CD"}},
        {"AB\r\nCD", "AB\r\nCD", {"AB", "CD"}},
        {"", "", {}},
        {QStringLiteral("中"), "\xE4\xB8\xAD", {"\xE4\xB8\xAD"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sendBytes(c.memo), c.bytes) << c.memo.toStdString();
        EXPECT_EQ(sendLines(c.memo), c.lines) << c.memo.toStdString();
    }
}

// Time left is elapsed time multiplied by the bytes remaining and divided by the bytes sent, shown
// as minutes:seconds: 250 of 1000 after 1 s gives 3 s, or 0:03, and 1 of 100000 gives 99999 s, or
// 1666:39. Time left is omitted when nothing or everything was sent. sent is capped at total, and
// a total of 0 counts as 100%.
TEST(SendText, ProgressShowsPercentAndTimeLeft) {
    struct Case {
        int64_t sent, total, elapsedMs;
        QString text;
    };
    const std::vector<Case> cases = {
        {0, 1000, 0, QStringLiteral("0/1000 字节 0%")},
        {250, 1000, 1000, QStringLiteral("250/1000 字节 25% 剩余 0:03")},
        {1, 100000, 1000, QStringLiteral("1/100000 字节 0% 剩余 1666:39")},
        {1000, 1000, 4000, QStringLiteral("1000/1000 字节 100%")},
        {1200, 1000, 4000, QStringLiteral("1000/1000 字节 100%")},
        {0, 0, 0, QStringLiteral("0/0 字节 100%")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sendProgressText(c.sent, c.total, c.elapsedMs), c.text) << c.sent;
}

} // namespace
