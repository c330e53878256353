/*
 * Tests reading Intel HEX text into a fixed-size image, parsing one record, formatting an image
 * back into records, and the file wrappers that read and write HEX files. The read cases run
 * through one parameterised test that surrounds the image with guard bytes. It checks status,
 * loaded length, error line, dropped count and the bytes written. The plain dialect stops at
 * address records, while the extended one places data by them. File tests use a temporary folder
 * for the HEX input and its binary copy.
 */
#include "hexbin/intel_hex.h"

#include "tests/hexbin/hex_test_util.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

namespace {

// Fill value that shows which image bytes a read left alone.
constexpr uint8_t kUntouched = 0xAA;

// One read scenario: the HEX text, the expected status, loaded length, line reported (0 when
// none), count of bytes dropped beyond the image, image capacity and dialect.
struct ReadCase {
    const char* name;
    std::string text;
    HexReadStatus status;
    uint32_t loadedLength;
    // Image bytes from address 0 the read must leave (bytes past them must
    // still hold kUntouched).
    std::vector<uint8_t> image;
    size_t line = 0;
    size_t capacity = 0x2000;
    uint64_t dropped = 0;
    HexDialect dialect = HexDialect::Plain;
};

// Gives gtest the case name in failure messages instead of dumping the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// n zero bytes followed by tail, for images with a zero-filled gap below the data.
std::vector<uint8_t> zeros(size_t n, std::vector<uint8_t> tail = {}) {
    std::vector<uint8_t> v(n, 0);
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

// A 200-byte record makes a line well over 254 characters; longRecordData gives the same bytes to
// compare with.
std::string longRecord() {
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    return hexRecord(0, data);
}

std::vector<uint8_t> longRecordData() {
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    return data;
}

// Each row gives name, text, status, loaded length and leading image bytes, then optionally line,
// capacity, dropped count and dialect. Loaded length is the largest address plus record length
// seen, capped at the capacity, with the gap below zeroed. With capacity 16, the 12-byte record at
// 8 stores 1 to 8 and drops 4, and the byte at 0x20 drops 1, so dropped is 5 and the length stops
// at 16. In the extended dialect, a type 04 value of 1 sets base 0x10000, and a type 02 value of
// 0x100 sets 0x1000.
const ReadCase kReadCases[] = {
    {"GapBelowTheOnlyRecordIsZeroed", ":021000001234A8\r\n:00000001FF\r\n",
     HexReadStatus::EndRecord, 0x1002, zeros(0x1000, {0x12, 0x34})},
    {"LinesWithoutColonAreSkipped",
     "Title line\r\n\r\n  \r\n:0400000001020304F2\r\n:00000001FF\r\n",
     HexReadStatus::EndRecord,
     4,
     {1, 2, 3, 4}},
    {"NoRecordAtAll", "just some text\r\nand more\r\n", HexReadStatus::NoEndRecord, 0, {}},
    {"LowerCaseDigitsAndLfEndings",
     ":0400000001020304f2\n:00000001ff\n",
     HexReadStatus::EndRecord,
     4,
     {1, 2, 3, 4}},
    {"RecordsAfterTheEndRecordAreIgnored",
     ":0100000011EE\r\n:00000001FF\r\n:0100010022DC\r\n",
     HexReadStatus::EndRecord,
     1,
     {0x11}},
    {"EndRecordWithWrongChecksumStillEnds",
     ":0100000011EE\r\n:00000001FE\r\n:0100010022DC\r\n",
     HexReadStatus::EndRecord,
     1,
     {0x11}},
    {"ExtendedLinearAddressIsUnknown",
     ":0100000011EE\r\n:020000040000FA\r\n:0100010022DC\r\n",
     HexReadStatus::UnknownType,
     1,
     {0x11},
     2},
    {"TypeIsCheckedBeforeChecksum",
     ":0100000011EE\r\n:020000021000EB\r\n",
     HexReadStatus::UnknownType,
     1,
     {0x11},
     2},
    {"ChecksumOffByOne",
     ":0100000011EE\r\n:0100010022DD\r\n:0100020033CA\r\n",
     HexReadStatus::ChecksumError,
     1,
     {0x11},
     2},
    {"LaterRecordWins",
     ":0400000001020304F2\r\n:02000100AABB98\r\n:00000001FF\r\n",
     HexReadStatus::EndRecord,
     4,
     {1, 0xAA, 0xBB, 4}},
    {"EmptyRecordAboveTheMarkFillsTheGap", ":0100000011EE\r\n:00100000F0\r\n",
     HexReadStatus::NoEndRecord, 0x1000,
     [] {
         // A zero-length record at 0x1000 still raises the loaded length to 0x1000, so everything
         // below it but the first byte is zeroed.
         auto v = zeros(0x1000);
         v[0] = 0x11;
         return v;
     }()},
    {"LineCutBeforeTheTypeField",
     ":0100\r\n:0100000011EE\r\n",
     HexReadStatus::UnknownType,
     0,
     {},
     1},
    {"ColonAlone", ":", HexReadStatus::UnknownType, 0, {}, 1},
    {"FewerDataDigitsThanTheLength", ":0400000001FB\r\n", HexReadStatus::ChecksumError, 0, {}, 1},
    {"OddLastDigitIsAHighNibble", ":00001000F\r\n", HexReadStatus::NoEndRecord, 0x10, zeros(0x10)},
    {"RecordLongerThan254CharactersIsReadWhole", longRecord() + ":00000001FF\r\n",
     HexReadStatus::EndRecord, 200, longRecordData()},
    {"BytesBeyondTheCapacityAreNotStored",
     hexRecord(0x8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) + hexRecord(0x20, {0x55}) +
         hexRecord(0, {0x99}) + ":00000001FF\r\n",
     HexReadStatus::EndRecord,
     16,
     {0x99, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8},
     0,
     16,
     5},
    // The constant editor's dialect: address records place the data.
    {"LinearAddressRecordSetsTheBase", ":020000040001F9\r\n:0100020055A8\r\n:00000001FF\r\n",
     HexReadStatus::EndRecord, 0x10003, zeros(0x10002, {0x55}), 0, 0x10010, 0,
     HexDialect::Extended},
    {"SegmentAddressRecordSetsSixteenTimesItsValue", ":020000020100FB\r\n:010002006697\r\n",
     HexReadStatus::NoEndRecord, 0x1003, zeros(0x1002, {0x66}), 0, 0x2000, 0, HexDialect::Extended},
    {"BaseCanComeBackDown",
     ":020000040001F9\r\n:010000007788\r\n:020000040000FA\r\n:010001008876\r\n",
     HexReadStatus::NoEndRecord, 0x10001,
     [] {
         // The record at base 0x10000 sets the length to 0x10001; after the base returns to 0, the
         // byte at 1 is written without lowering that length.
         auto v = zeros(0x10000, {0x77});
         v[1] = 0x88;
         return v;
     }(),
     0, 0x10010, 0, HexDialect::Extended},
    {"RecordRunsOnPastSixtyFourKiBWithoutWrapping", ":020000020000FC\r\n:02FFFF00AABB9B\r\n",
     HexReadStatus::NoEndRecord, 0x10001, zeros(0xFFFF, {0xAA, 0xBB}), 0, 0x10010, 0,
     HexDialect::Extended},
    {"StartRecordsAreAccepted",
     ":0400000300001000E9\r\n:0400000500000100F6\r\n:0100000011EE\r\n:00000001FF\r\n",
     HexReadStatus::EndRecord,
     1,
     {0x11},
     0,
     0x2000,
     0,
     HexDialect::Extended},
    {"AddressRecordOfAnotherLengthIsUnknown",
     ":0100000011EE\r\n:03000004000100F8\r\n:0100010022DC\r\n",
     HexReadStatus::UnknownType,
     1,
     {0x11},
     2,
     0x2000,
     0,
     HexDialect::Extended},
    {"TypeSixIsUnknownInEitherDialect",
     ":0100000011EE\r\n:00000006FA\r\n",
     HexReadStatus::UnknownType,
     1,
     {0x11},
     2,
     0x2000,
     0,
     HexDialect::Extended},
    {"DataAboveTheCapacityAfterABaseIsDropped", ":020000040001F9\r\n:0100020055A8\r\n",
     HexReadStatus::NoEndRecord, 0x100, zeros(0x100), 0, 0x100, 1, HexDialect::Extended},
};

class ReadHexText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadHexText, FillsTheImageAsTheRecordsSay) {
    const ReadCase& c = GetParam();
    // One guard byte either side shows nothing is written outside the image.
    std::vector<uint8_t> buffer(c.capacity + 2, kUntouched);
    std::span<uint8_t> image(buffer.data() + 1, c.capacity);
    const HexReadResult r = readHexIntoImage(c.text, image, c.dialect);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.loadedLength, c.loadedLength);
    EXPECT_EQ(r.line, c.line);
    EXPECT_EQ(r.droppedBytes, c.dropped);
    for (size_t i = 0; i < c.image.size(); ++i)
        ASSERT_EQ(image[i], c.image[i]) << "at " << i;
    // Bytes from whichever is further, the end of the expected image or the loaded length, up to
    // the capacity must be untouched; bytes between the expected image and the loaded length are
    // not checked.
    for (size_t i = std::max<size_t>(c.image.size(), c.loadedLength); i < c.capacity; ++i)
        ASSERT_EQ(image[i], kUntouched) << "at " << i;
    EXPECT_EQ(buffer.front(), kUntouched);
    EXPECT_EQ(buffer.back(), kUntouched);
}

// Each instance is named after the row's name field, so failures point at the row.
INSTANTIATE_TEST_SUITE_P(Cases, ReadHexText, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ParseHexRecord, KeepsTheDigitsOfTheDataAsWritten) {
    // Mixed-case data digits are kept verbatim in digits while data holds their values; checksum
    // 37 balances 04+10+01+AB+0C+FD, whose low byte is C9.
    const HexRecord r = ParseHexRecord(":0400100001aB0cFd37\r");
    ASSERT_EQ(r.kind, HexRecordKind::Data);
    EXPECT_EQ(r.address, 0x0010);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(r.digits, "01aB0cFd");
    EXPECT_EQ(std::vector<uint8_t>(r.data.begin(), r.data.begin() + 4),
              (std::vector<uint8_t>{1, 0xAB, 0x0C, 0xFD}));
}

struct FormatCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t start;
    std::string text;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<uint8_t> iota(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i);
    return v;
}

// Records hold at most 16 bytes, and each output ends with the end record. Twenty bytes give one
// 16-byte record and one of 4 at 0x10, or at 0x110 from start 0x100. Sixteen 0xFF bytes plus the
// length 0x10 sum to 0x1000, so the checksum is 00.
const FormatCase kFormatCases[] = {
    {"Empty", {}, 0, ":00000001FF\r\n"},
    {"TwentyBytes", iota(20), 0,
     ":10000000000102030405060708090A0B0C0D0E0F78\r\n:0400100010111213A6\r\n:00000001FF\r\n"},
    {"SixteenFF", std::vector<uint8_t>(16, 0xFF), 0,
     ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n:00000001FF\r\n"},
    {"StartAddress0100", iota(20), 0x100,
     ":10010000000102030405060708090A0B0C0D0E0F77\r\n:0401100010111213A5\r\n:00000001FF\r\n"},
};

class FormatHex : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatHex, WritesSixteenByteRecordsAndTheEndRecord) {
    EXPECT_EQ(formatHexImage(GetParam().bytes, GetParam().start), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatHex, ::testing::ValuesIn(kFormatCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FormatHex, ReadsBackToTheSameBytes) {
    // 4099 bytes from a fixed-seed generator, not a multiple of 16, check that a final short
    // record reads back and that the length matches.
    std::vector<uint8_t> bytes(4099);
    uint32_t seed = 12345;
    for (auto& b : bytes)
        b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    std::vector<uint8_t> image(8192, kUntouched);
    const auto r = readHexIntoImage(formatHexImage(bytes), image);
    EXPECT_EQ(r.status, HexReadStatus::EndRecord);
    ASSERT_EQ(r.loadedLength, bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin()));
}

// Each test gets its own temporary folder holding the HEX path and the path of the binary copy
// that reads leave.
class HexImageFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string hex = dir.file("in.hex");
    std::string copy = dir.file("BinData.bin");
};

TEST_F(HexImageFiles, ReadLeavesACopyOfTheLoadedBytes) {
    // The third record, of type 04, stops the plain read, yet the copy holds the 0x1002 loaded
    // bytes with the gap zeroed.
    writeFileBytes(hex, ":021000001234A8\r\n:0100000011EE\r\n:020000040000FA\r\n");
    std::vector<uint8_t> image(0x2000, kUntouched);
    const HexImageResult r = ReadHexImage(hex, image, copy);
    EXPECT_EQ(r.error, HexImageError::UnknownType);
    EXPECT_EQ(r.LoadedLength, 0x1002u);
    EXPECT_EQ(r.line, 3u);
    std::string expected(0x1002, '\0');
    expected[0] = 0x11;
    expected[0x1000] = 0x12;
    expected[0x1001] = 0x34;
    EXPECT_EQ(readFileBytes(copy), expected);
}

// The constant editor's read: address records place the data, and the text
// comes back for the save to patch.
TEST_F(HexImageFiles, ExtendedReadPlacesTheDataAndHandsBackTheText) {
    const std::string text = ":0100000011EE\r\n:020000040001F9\n:0100020055A8\r\n:00000001FF\r\n";
    writeFileBytes(hex, text);
    std::vector<uint8_t> image(0x10010, kUntouched);
    // Extended dialect with the text handed back; the mixed CRLF and LF line endings come back
    // exactly as read.
    const HexImageResult r = ReadHexImage(hex, image, copy, {}, {HexDialect::Extended, true});
    EXPECT_EQ(r.error, HexImageError::None);
    EXPECT_EQ(r.LoadedLength, 0x10003u);
    EXPECT_EQ(r.text, text);
    EXPECT_EQ(image[0], 0x11);
    EXPECT_EQ(image[0x10002], 0x55);
    EXPECT_EQ(image[0x10003], kUntouched);
    // The copy's size follows the loaded length, not the image size.
    EXPECT_EQ(readFileBytes(copy).size(), 0x10003u);

    // Without asking, no text; and the plain dialect stops at the address record.
    const HexImageResult plain = ReadHexImage(hex, image, copy);
    EXPECT_EQ(plain.error, HexImageError::UnknownType);
    EXPECT_EQ(plain.line, 2u);
    EXPECT_TRUE(plain.text.empty());
}

TEST_F(HexImageFiles, MissingHexFileReadsNothing) {
    std::vector<uint8_t> image(16, kUntouched);
    const HexImageResult r = ReadHexImage(dir.file("missing.hex"), image, copy);
    EXPECT_EQ(r.error, HexImageError::OpenHex);
    EXPECT_EQ(r.failedPath, dir.file("missing.hex"));
    // The reason is the system message for a missing file, and neither the image nor the copy is
    // touched.
    EXPECT_EQ(r.failure.reason, std::strerror(ENOENT));
    EXPECT_EQ(r.LoadedLength, 0u);
    EXPECT_EQ(image, std::vector<uint8_t>(16, kUntouched));
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(HexImageFiles, CopyThatCannotBeCreatedReadsNothing) {
    writeFileBytes(hex, ":0100000011EE\r\n");
    std::vector<uint8_t> image(16, kUntouched);
    // Failing to create the copy is reported with its path and leaves the image untouched.
    const HexImageResult r = ReadHexImage(hex, image, dir.file("no/such/folder/BinData.bin"));
    EXPECT_EQ(r.error, HexImageError::OpenBin);
    EXPECT_EQ(r.failedPath, dir.file("no/such/folder/BinData.bin"));
    EXPECT_FALSE(r.failure.reason.empty());
    EXPECT_EQ(r.LoadedLength, 0u);
    EXPECT_EQ(image, std::vector<uint8_t>(16, kUntouched));
}

TEST_F(HexImageFiles, CancelledReadLeavesImageAndCopyAlone) {
    writeFileBytes(hex, ":0100000011EE\r\n");
    writeFileBytes(copy, "older copy");
    // A cancel flag already set stops the read before the image or the older copy changes.
    std::atomic<bool> cancel{true};
    WorkHooks hooks;
    hooks.cancel = &cancel;
    std::vector<uint8_t> image(16, kUntouched);
    const HexImageResult r = ReadHexImage(hex, image, copy, hooks);
    EXPECT_EQ(r.error, HexImageError::Cancelled);
    EXPECT_EQ(r.LoadedLength, 0u);
    EXPECT_EQ(image, std::vector<uint8_t>(16, kUntouched));
    EXPECT_EQ(readFileBytes(copy), "older copy");
}

TEST_F(HexImageFiles, WriteProducesTheRecordsAndReportsFailures) {
    const auto bytes = iota(40);
    // The length argument limits the bytes written: 20 of 40 give the same text as formatting the
    // first 20.
    EXPECT_EQ(WriteHexImage(bytes, hex, 20).status, HexWriteStatus::Written);
    EXPECT_EQ(readFileBytes(hex), formatHexImage(iota(20)));
    // A length past the image is cut to the image.
    EXPECT_EQ(WriteHexImage(bytes, hex, 1000).status, HexWriteStatus::Written);
    EXPECT_EQ(readFileBytes(hex), formatHexImage(bytes));
    const HexWriteResult failed = WriteHexImage(bytes, dir.file("no/such/folder/out.hex"), 20);
    EXPECT_EQ(failed.status, HexWriteStatus::OpenFailed);
    EXPECT_FALSE(failed.reason.empty());
}

TEST_F(HexImageFiles, WriteRefusesImagesBeyond64KWithoutTouchingTheFile) {
    std::vector<uint8_t> big(0x10001, 0x5A);
    writeFileBytes(hex, "keep");
    // A 0x10001-byte length is refused and the existing file kept; exactly 0x10000 bytes are
    // written, ending with a record at 0xFFF0.
    EXPECT_EQ(WriteHexImage(big, hex, big.size()).status, HexWriteStatus::TooLarge);
    EXPECT_EQ(readFileBytes(hex), "keep");
    EXPECT_EQ(WriteHexImage(big, hex, 0x10000).status, HexWriteStatus::Written);
    const std::string text = readFileBytes(hex);
    EXPECT_NE(text.find(":10FFF0005A"), std::string::npos);
}

} // namespace
