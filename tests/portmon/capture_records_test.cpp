#include "portmon/capture_records.h"
#include "portmon/protocol.h"

#include <cstring>
#include <gtest/gtest.h>

namespace portmon {
namespace {

TEST(CaptureRecords, LayoutOfOneRecord) {
    std::vector<uint8_t> buffer;
    appendRecord(buffer, {0x01020304, kRecordCompletion, 0x1122334455667788ULL, "abcde"});
    // 13 header bytes, then the text and its NUL, the next record at
    // 13 + ((5 + 4) rounded down to a multiple of 4) = 21.
    ASSERT_EQ(buffer.size(), 21u);
    const uint8_t header[13] = {0x04, 0x03, 0x02, 0x01, kRecordCompletion, 0x88, 0x77, 0x66, 0x55,
                                0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(buffer.data(), header, 13), 0);
    EXPECT_EQ(std::string(buffer.begin() + 13, buffer.begin() + 18), "abcde");
    EXPECT_EQ(buffer[18], 0);
}

TEST(CaptureRecords, StrideForEveryTextLengthModuloFour) {
    struct Case {
        size_t length;
        size_t stride;
    };
    // Each record leaves room for its NUL; the stride never falls short of it.
    const Case cases[] = {{0, 17}, {1, 17}, {3, 17}, {4, 21}, {7, 21}, {8, 25}, {100, 117}};
    for (const auto& c : cases) {
        EXPECT_EQ(recordStride(c.length), c.stride) << c.length;
        EXPECT_GE(recordStride(c.length), kRecordHeaderSize + c.length + 1);
    }
}

TEST(CaptureRecords, RoundTripOfSeveralRecords) {
    const std::vector<CaptureRecord> records = {
        {1, kRecordRequest, 133000000000000000ULL, "picocom:4711\tIRP_MJ_WRITE\t/dev/ttyS0\t\tABC"},
        {1, kRecordCompletion, 133000000000000001ULL, "\t\t\tSUCCESS\t"},
        {2, kRecordRequest, 0, ""},
        {3, kRecordNotice, 0, "x"},
        {4, kRecordRequest, 5, std::string(8192 * 3, 'D')},
    };
    std::vector<uint8_t> buffer;
    for (const auto& r : records)
        appendRecord(buffer, r);
    EXPECT_EQ(parseRecords(buffer), records);
}

TEST(CaptureRecords, ARecordCutShortIsNotReturned) {
    std::vector<uint8_t> buffer;
    appendRecord(buffer, {7, kRecordRequest, 0, "first"});
    const size_t firstEnd = buffer.size();
    appendRecord(buffer, {8, kRecordRequest, 0, "second"});
    // Cut inside the second text, before its NUL, and inside its header.
    for (size_t cut : {buffer.size() - 3, firstEnd + 13, firstEnd + 5}) {
        const auto parsed = parseRecords(std::span(buffer).first(cut));
        ASSERT_EQ(parsed.size(), 1u) << cut;
        EXPECT_EQ(parsed[0].text, "first");
    }
    EXPECT_TRUE(parseRecords({}).empty());
}

TEST(CaptureRecords, SplitFieldsSkipsLeadingBlanks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitFields("a\tb\tc"), (V{"a", "b", "c"}));
    EXPECT_EQ(splitFields("\t\t\tSUCCESS\t48"), (V{"", "", "", "SUCCESS", "48"}));
    EXPECT_EQ(splitFields("  app\t  req \t"), (V{"app", "req ", ""}));
    EXPECT_EQ(splitFields(""), V{});
}

TEST(CaptureRecords, FileTime) {
    // 1970-01-01 in 100 ns units since 1601.
    EXPECT_EQ(fileTimeFromUnixNs(0), 116444736000000000ULL);
    EXPECT_EQ(fileTimeFromUnixNs(1'700'000'000'123'456'789ULL), 133'444'736'001'234'567ULL);
    EXPECT_EQ(unixMsFromFileTime(133'444'736'001'234'567ULL), 1'700'000'000'123LL);
    EXPECT_EQ(unixMsFromFileTime(0), 0);
}

TEST(CaptureRecords, FileTimeAtTheEndsOfItsRange) {
    struct Case {
        uint64_t fileTime;
        int64_t unixMs;
    };
    // A stamp read from a buffer may be anything: past 2^63 it is still later
    // than 1970, and before 1970 it counts back, rounded towards 1970.
    const Case cases[] = {
        {0x8700000000080000ULL, 961'133'045'912'079LL},
        {0x8000000000000000ULL, 910'692'730'085'477LL},
        {UINT64_MAX, 1'833'029'933'770'955LL},
        {116444736000000000ULL - 1, 0},
        {116444736000000000ULL - 10000, -1},
        {1, -11'644'473'599'999LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unixMsFromFileTime(c.fileTime), c.unixMs) << c.fileTime;
}

} // namespace
} // namespace portmon
