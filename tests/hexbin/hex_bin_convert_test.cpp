/*
 * Exercises the HEX/BIN conversion layer end to end on files in a temporary folder. It covers HEX
 * to binary with a chosen gap fill byte and CRC, binary to HEX from a parsed start address, and a
 * comparison of two HEX files through their loaded images. Tests check the status enums and the
 * system's reason on open failures. They also check that refused, failed or cancelled runs leave
 * an existing target untouched and create no new one. Records come from hexRecord, so checksums
 * are valid unless a test spoils one.
 */
#include "hexbin/hex_bin_convert.h"

#include "tests/hexbin/hex_test_util.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

namespace {

class Convert : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.file("source");
    std::string target = dir.file("target");
    std::string copy = dir.file("BinData.bin");
};

// Two 16-byte records: bytes 1..16 at 0x00 and 0x80..0x8F at 0x20. Nothing is written at
// 0x10..0x1F, so the image spans 48 bytes with a 16-byte gap for the fill byte.
std::string twoBlocks() {
    std::vector<uint8_t> a(16), b(16);
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<uint8_t>(i + 1);
        b[i] = static_cast<uint8_t>(0x80 + i);
    }
    return hexRecord(0x00, a) + hexRecord(0x20, b);
}

TEST_F(Convert, HexToBinFillsGapsWithTheChosenByteAndGivesTheCrc) {
    writeFileBytes(source, twoBlocks() + ":00000001FF\r\n");
    for (uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
        const HexToBinResult r = ConvertHexToBin(source, target, fill, CrcKind::Crc32);
        EXPECT_EQ(r.status, HexToBinStatus::Done);
        const std::string bin = readFileBytes(target);
        ASSERT_EQ(bin.size(), 48u);
        EXPECT_EQ(bin[0], 1);
        EXPECT_EQ(bin.substr(0x10, 16), std::string(16, static_cast<char>(fill)));
        // 0x2F is the last byte of the record at 0x20, holding 0x80 + 15.
        EXPECT_EQ(static_cast<uint8_t>(bin[0x2F]), 0x8F);
        // The CRC must be taken over the whole written file, gap bytes included, and rendered as 8
        // hex digits for CRC-32.
        EXPECT_EQ(r.crcText, crcText(CrcKind::Crc32, crc32Update(0, toBytes(bin))));
        EXPECT_EQ(r.crcText.size(), 8u);
    }
}

TEST_F(Convert, HexToBinWithoutEndRecordWritesTheBinaryButNoCrc) {
    writeFileBytes(source, twoBlocks());
    const HexToBinResult r = ConvertHexToBin(source, target, 0xFF, CrcKind::Ccitt);
    // Data read before the missing end record still reaches the target; only the CRC text is left
    // empty.
    EXPECT_EQ(r.status, HexToBinStatus::NoEndRecord);
    EXPECT_TRUE(r.crcText.empty());
    EXPECT_EQ(readFileBytes(target).size(), 48u);
}

TEST_F(Convert, HexToBinFailingAtTheThirdRecordKeepsTheFirstTwo) {
    std::string third = hexRecord(0x40, {9, 9});
    third[third.size() - 3] ^= 1; // spoil the checksum
    writeFileBytes(source, twoBlocks() + third + hexRecord(0x50, {7}) + ":00000001FF\r\n");
    const HexToBinResult r = ConvertHexToBin(source, target, 0x00, CrcKind::Ccitt);
    // The spoiled record is the third line, and conversion stops there. The record at 0x50 never
    // lands, so the target stays at the 48 bytes of the first two records.
    EXPECT_EQ(r.status, HexToBinStatus::ChecksumError);
    EXPECT_EQ(r.line, 3u);
    EXPECT_EQ(readFileBytes(target).size(), 48u);

    // Record type 04 is refused as UnknownType, again after the two valid records have already
    // been written.
    writeFileBytes(source, twoBlocks() + ":020000040000FA\r\n");
    EXPECT_EQ(ConvertHexToBin(source, target, 0x00, CrcKind::Ccitt).status,
              HexToBinStatus::UnknownType);
    EXPECT_EQ(readFileBytes(target).size(), 48u);
}

TEST(HexToBinBytes, EmptyDataRecordOnAnEmptyBinaryAddsNothing) {
    // The leading zero-length record at address 0 must not grow the empty image into a byte of
    // fill, so the image holds only 0xAB.
    const HexToBinImage image =
        hexToBinBytes(":0000000000\r\n" + hexRecord(0x00, {0xAB}) + ":00000001FF\r\n", 0xFF);
    EXPECT_EQ(image.status, HexReadStatus::EndRecord);
    EXPECT_EQ(image.bytes, std::vector<uint8_t>{0xAB});
}

TEST_F(Convert, HexToBinOpenFailuresCarryTheSystemsReason) {
    // A missing source fails before the target is opened, so no target file appears.
    const HexToBinResult missing =
        ConvertHexToBin(dir.file("missing.hex"), target, 0, CrcKind::Ccitt);
    EXPECT_EQ(missing.status, HexToBinStatus::OpenHexFailed);
    EXPECT_EQ(missing.failure.reason, std::strerror(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(target));
    writeFileBytes(source, ":00000001FF\r\n");
    const HexToBinResult unwritable =
        ConvertHexToBin(source, dir.file("no/such/dir/t.bin"), 0, CrcKind::Ccitt);
    EXPECT_EQ(unwritable.status, HexToBinStatus::OpenBinFailed);
    EXPECT_FALSE(unwritable.failure.reason.empty());
    // /dev/zero is reported as an open failure of the HEX file with problem NotRegular, instead of
    // a read that never ends.
    const HexToBinResult device = ConvertHexToBin("/dev/zero", target, 0, CrcKind::Ccitt);
    EXPECT_EQ(device.status, HexToBinStatus::OpenHexFailed);
    EXPECT_EQ(device.failure.problem, FileProblem::NotRegular);
}

// Cancels the work as soon as it reports its first progress.
struct CancelOnProgress {
    // The work sees this flag through WorkHooks::cancel. The progress lambda captures this, so the
    // object must outlive the conversion call.
    std::atomic<bool> flag{false};
    WorkHooks hooks() {
        WorkHooks h;
        h.cancel = &flag;
        // Both progress arguments are ignored; any report at all raises the flag.
        h.progress = [this](uint64_t, uint64_t) { flag = true; };
        return h;
    }
};

TEST_F(Convert, CancelledConversionsLeaveTheOldTarget) {
    writeFileBytes(source, twoBlocks() + ":00000001FF\r\n");
    writeFileBytes(target, "old");
    CancelOnProgress cancel;
    EXPECT_EQ(ConvertHexToBin(source, target, 0, CrcKind::Ccitt, cancel.hooks()).status,
              HexToBinStatus::Cancelled);
    EXPECT_EQ(readFileBytes(target), "old");

    // A Cancelled status here requires the converter to report progress, because the progress
    // callback is the only place the flag is set.
    writeFileBytes(source, std::string(300, 'x'));
    CancelOnProgress again;
    EXPECT_EQ(ConvertBinToHex(source, target, "0", again.hooks()).status,
              BinToHexStatus::Cancelled);
    EXPECT_EQ(readFileBytes(target), "old");
    // No temporary file is left beside it either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST_F(Convert, ConversionsRefuseATargetThatIsTheSource) {
    writeFileBytes(source, twoBlocks() + ":00000001FF\r\n");
    const std::string before = readFileBytes(source);
    std::filesystem::create_hard_link(source, dir.file("hard"));
    std::filesystem::create_symlink(source, dir.file("soft"));
    // The fourth spelling climbs to the parent and back into the temp folder by name, so a plain
    // string comparison would treat it as a different file.
    for (const std::string& same :
         {source, dir.file("hard"), dir.file("soft"),
          dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() +
              "/source"}) {
        EXPECT_EQ(ConvertHexToBin(source, same, 0, CrcKind::Ccitt).status, HexToBinStatus::SameFile)
            << same;
        EXPECT_EQ(ConvertBinToHex(source, same, "0").status, BinToHexStatus::SameFile) << same;
        // No refusal may write to the source, which every target here names.
        EXPECT_EQ(readFileBytes(source), before);
    }
}

TEST_F(Convert, HexFromSrecCatGivesTheSameBinaryAsSrecCat) {
    // ZANTREL_TEST_DATA names the test data folder, and srec.bin is the reference binary for
    // srec.hex. Its size is checked first so that a truncated fixture fails loudly.
    const std::string data = std::string(ZANTREL_TEST_DATA) + "/hexbin/";
    const HexToBinResult r = ConvertHexToBin(data + "srec.hex", target, 0x00, CrcKind::Ccitt);
    EXPECT_EQ(r.status, HexToBinStatus::Done);
    const std::string expected = readFileBytes(data + "srec.bin");
    ASSERT_EQ(expected.size(), 556u);
    EXPECT_EQ(readFileBytes(target), expected);
}

TEST_F(Convert, BinToHexThenHexToBinGivesTheSameBytes) {
    // Byte i holds i * 31 + i / 7 truncated to 8 bits; byte 8 is 248 + 1 = 249 (0xF9). The empty
    // address parses as 0, and the data has no gaps, so the 0xFF fill never appears in the result.
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 7);
    writeFileBytes(source, bytes);
    ASSERT_EQ(ConvertBinToHex(source, target, "").status, BinToHexStatus::Done);
    const std::string back = dir.file("back.bin");
    EXPECT_EQ(ConvertHexToBin(target, back, 0xFF, CrcKind::Crc16).status, HexToBinStatus::Done);
    EXPECT_EQ(readFileBytes(back), bytes);
}

struct AddressCase {
    const char* text;
    // nullopt marks text that parseStartAddress must reject.
    std::optional<uint32_t> address;
};

// Lets gtest label each parameter with its quoted text in failure output.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StartAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(StartAddress, IsHexadecimalWithOrWithoutPrefix) {
    EXPECT_EQ(parseStartAddress(GetParam().text), GetParam().address);
}

// Empty text means 0, and the 0x or 0X prefix is optional. FFFF is the largest accepted value.
// 10000, a sign, a non-hex digit and a bare prefix are all rejected.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartAddress,
    ::testing::Values(AddressCase{"", 0}, AddressCase{"0100", 0x100}, AddressCase{"0X100", 0x100},
                      AddressCase{"0x1f", 0x1F}, AddressCase{"FFFF", 0xFFFF},
                      AddressCase{"G1", std::nullopt}, AddressCase{"10000", std::nullopt},
                      AddressCase{"-1", std::nullopt}, AddressCase{"0x", std::nullopt}));

TEST_F(Convert, BinToHexStartsAtTheGivenAddress) {
    std::string bytes(20, '\0');
    for (int i = 0; i < 20; ++i)
        bytes[i] = static_cast<char>(i);
    writeFileBytes(source, bytes);
    // 20 bytes at 0x0100 become a 16-byte record plus a 4-byte one at 0x0110. The first checksum
    // is 0x100 - (0x10 + 0x01 + 0x00 + 0x00 + 0x78) = 0x77, where 0x78 is the sum of the data
    // bytes 0..15.
    EXPECT_EQ(ConvertBinToHex(source, target, "0100").status, BinToHexStatus::Done);
    EXPECT_EQ(
        readFileBytes(target),
        ":10010000000102030405060708090A0B0C0D0E0F77\r\n:0401100010111213A5\r\n:00000001FF\r\n");
}

// Forty bytes at 0800: two full records and a short one.
TEST_F(Convert, BinToHexFileMatchesGolden) {
    // Byte i is 0xF0 - 7 * i truncated to 8 bits, so later bytes wrap. Byte 35 is 240 - 245 = -5,
    // stored as 0xFB.
    std::string bytes(40, '\0');
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<char>(0xF0 - 7 * i);
    writeFileBytes(source, bytes);
    ASSERT_EQ(ConvertBinToHex(source, target, "0x0800").status, BinToHexStatus::Done);
    expectMatchesGolden("bin_to_hex.txt", readFileBytes(target));
}

TEST_F(Convert, BinToHexOfAnEmptySourceWritesTheEndRecordOnly) {
    writeFileBytes(source, "");
    EXPECT_EQ(ConvertBinToHex(source, target, "").status, BinToHexStatus::Done);
    EXPECT_EQ(readFileBytes(target), ":00000001FF\r\n");
}

struct BinToHexRefusal {
    const char* name;
    std::string sourceBytes; // none: no source file
    const char* address;
    BinToHexStatus status;
};

void PrintTo(const BinToHexRefusal& c, std::ostream* os) {
    *os << c.name;
}

class BinToHexRefuses : public ::testing::TestWithParam<BinToHexRefusal> {};

// Every check comes before the target is touched: an existing one keeps its
// content, a missing one is not created.
TEST_P(BinToHexRefuses, BeforeTouchingTheTarget) {
    const BinToHexRefusal& c = GetParam();
    TempDir dir;
    const std::string source = dir.file("in.bin"), target = dir.file("out.hex");
    // An empty sourceBytes means no source file at all, so a case cannot describe an existing
    // empty source.
    if (!c.sourceBytes.empty())
        writeFileBytes(source, c.sourceBytes);
    // checkBinToHex runs the refusals alone, and ConvertBinToHex must stop with the same status.
    EXPECT_EQ(checkBinToHex(source, target, c.address).status, c.status);
    EXPECT_EQ(ConvertBinToHex(source, target, c.address).status, c.status);
    // Each case runs twice, first without a target and then with an existing one, since both must
    // survive a refusal.
    EXPECT_FALSE(std::filesystem::exists(target));
    writeFileBytes(target, "old");
    EXPECT_EQ(ConvertBinToHex(source, target, c.address).status, c.status);
    EXPECT_EQ(readFileBytes(target), "old");
}

// In DataPastFFFF, 0x100 bytes from 0xFF01 put the last byte at 0x10000, one past FFFF. The name
// lambda makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinToHexRefuses,
    ::testing::Values(BinToHexRefusal{"AddressG1", "abc", "G1", BinToHexStatus::BadAddress},
                      BinToHexRefusal{"Addresszz", "abc", "zz", BinToHexStatus::BadAddress},
                      BinToHexRefusal{"DataPastFFFF", std::string(0x100, 'x'), "FF01",
                                      BinToHexStatus::TooLarge},
                      BinToHexRefusal{"NoSource", "", "0", BinToHexStatus::OpenBinFailed}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Convert, BinToHexFillsTheAddressSpaceExactly) {
    writeFileBytes(source, std::string(0x100, 'x'));
    // 0x100 bytes from FF00 end exactly at FFFF, the boundary that DataPastFFFF crosses by one
    // byte.
    EXPECT_EQ(ConvertBinToHex(source, target, "FF00").status, BinToHexStatus::Done);
    // A target inside a missing folder fails at open and still carries the system's reason.
    const BinToHexResult unwritable = ConvertBinToHex(source, dir.file("no/such/dir/t.hex"), "");
    EXPECT_EQ(unwritable.status, BinToHexStatus::OpenHexFailed);
    EXPECT_FALSE(unwritable.failure.reason.empty());
    const BinToHexResult missing = ConvertBinToHex(dir.file("missing.bin"), target, "");
    EXPECT_EQ(missing.status, BinToHexStatus::OpenBinFailed);
    EXPECT_EQ(missing.failure.reason, std::strerror(ENOENT));
}

struct CompareCase {
    const char* name;
    std::string hex1, hex2;
    bool ignoreSize;
    CompareOutcome outcome;
};

void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << c.name;
}

// Writes n bytes as 16-byte records starting at address, with the last record shorter. Byte k
// holds first + k truncated to 8 bits. For example, block(0, 100, 1) gives six full records and
// one 4-byte record.
std::string block(unsigned address, size_t n, uint8_t first) {
    std::string text;
    for (size_t pos = 0; pos < n; pos += 16) {
        std::vector<uint8_t> data(std::min<size_t>(16, n - pos));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(first + pos + i);
        text += hexRecord(static_cast<unsigned>(address + pos), data);
    }
    return text;
}

const std::string kEnd = ":00000001FF\r\n";

// 255 sevens with only the last changed to 8, so the change sits in the top byte of a record at
// FFFF.
std::vector<uint8_t> top255Changed() {
    std::vector<uint8_t> data(255, 7);
    data.back() = 8;
    return data;
}

class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, GivesTheOutcome) {
    const CompareCase& c = GetParam();
    TempDir dir;
    writeFileBytes(dir.file("1.hex"), c.hex1);
    writeFileBytes(dir.file("2.hex"), c.hex2);
    // Each case uses its own folder; the last argument names the file that receives the second
    // file's image.
    const CompareResult r = CompareHexFiles(dir.file("1.hex"), dir.file("2.hex"), c.ignoreSize,
                                            dir.file("BinData.bin"));
    EXPECT_EQ(r.outcome, c.outcome);
}

// With ignoreSize, 100 and 120 bytes match over their common part. Lengths count from address 0,
// so 16 bytes at 0x100 and 16 bytes at 0x200 differ in length. In DifferAt40KiB, the block byte at
// 0x9FFF is (1 + 0x9FFF) & 0xFF = 0x00, and it is replaced by 0x55.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compare,
    ::testing::Values(CompareCase{"SameBytesIgnoringSize", block(0, 100, 1) + kEnd,
                                  block(0, 120, 1) + kEnd, true, CompareOutcome::Identical},
                      CompareCase{"LengthsDifferWhenSizeCounts", block(0, 100, 1) + kEnd,
                                  block(0, 120, 1) + kEnd, false, CompareOutcome::LengthsDiffer},
                      CompareCase{"SameLengthSameBytes", block(0, 64, 1) + kEnd,
                                  block(0, 64, 1) + kEnd, false, CompareOutcome::Identical},
                      CompareCase{"OneByteDiffers", block(0, 64, 1) + kEnd,
                                  block(0, 32, 1) + hexRecord(0x20, {0}) + kEnd, true,
                                  CompareOutcome::ContentsDiffer},
                      CompareCase{"SourceIsNotHex", "no records here\r\n", block(0, 16, 1), true,
                                  CompareOutcome::File1Empty},
                      CompareCase{"TargetFailsAtItsFirstRecord", block(0, 16, 1),
                                  ":020000040000FA\r\n", true, CompareOutcome::File2Empty},
                      CompareCase{"LengthsCountFromAddressZero", block(0x100, 16, 1) + kEnd,
                                  block(0x200, 16, 1) + kEnd, false, CompareOutcome::LengthsDiffer},
                      CompareCase{"DifferAt40KiB", block(0, 0xA000, 1) + kEnd,
                                  block(0, 0x9FFF, 1) + hexRecord(0x9FFF, {0x55}) + kEnd, false,
                                  CompareOutcome::ContentsDiffer},
                      CompareCase{"DifferInTheHighestByteAFileCanAddress",
                                  block(0, 16, 1) + hexRecord(0xFFFF, std::vector<uint8_t>(255, 7)),
                                  block(0, 16, 1) + hexRecord(0xFFFF, top255Changed()), true,
                                  CompareOutcome::ContentsDiffer},
                      CompareCase{"SameUpToTheHighestByte",
                                  block(0, 16, 1) + hexRecord(0xFFFF, std::vector<uint8_t>(255, 7)),
                                  block(0, 16, 1) + hexRecord(0xFFFF, std::vector<uint8_t>(255, 7)),
                                  false, CompareOutcome::Identical}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Convert, CompareStopsAfterAnEmptyFirstFileAndLeavesTheTargetImageInTheCopy) {
    writeFileBytes(source, "nothing\r\n");
    writeFileBytes(target, block(0, 16, 1));
    // A first file with no records gives File1Empty and no read2, so the second file is never
    // read.
    CompareResult r = CompareHexFiles(source, target, true, copy);
    EXPECT_EQ(r.outcome, CompareOutcome::File1Empty);
    EXPECT_FALSE(r.read2.has_value());

    writeFileBytes(source, block(0, 32, 1));
    // With ignoreSize, 32 loaded bytes against 16 still compare Identical. The copy then holds the
    // 16-byte second image.
    r = CompareHexFiles(source, target, true, copy);
    EXPECT_EQ(r.outcome, CompareOutcome::Identical);
    EXPECT_EQ(r.read1->LoadedLength, 32u);
    EXPECT_EQ(r.read2->LoadedLength, 16u);
    EXPECT_EQ(readFileBytes(copy).size(), 16u);
}

TEST_F(Convert, CompareLoadsEveryByteOfAFullAddressSpace) {
    // 255 bytes from FFFF must all be kept, giving a LoadedLength equal to kHexAddressSpan with
    // nothing dropped on either side.
    writeFileBytes(source, hexRecord(0xFFFF, std::vector<uint8_t>(255, 1)));
    writeFileBytes(target, hexRecord(0xFFFF, std::vector<uint8_t>(255, 1)));
    const CompareResult r = CompareHexFiles(source, target, false, copy);
    EXPECT_EQ(r.outcome, CompareOutcome::Identical);
    EXPECT_EQ(r.read1->LoadedLength, kHexAddressSpan);
    EXPECT_EQ(r.read1->droppedBytes, 0u);
    EXPECT_EQ(r.read2->droppedBytes, 0u);
}

} // namespace
