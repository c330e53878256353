#include "hexbin/hex_bin_convert.h"

#include "tests/hexbin/hex_test_util.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

namespace {

class Convert : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.file("source");
    std::string target = dir.file("target");
    std::string copy = dir.file("BinData.bin");
};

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
        EXPECT_EQ(static_cast<uint8_t>(bin[0x2F]), 0x8F);
        EXPECT_EQ(r.crcText, crcText(CrcKind::Crc32, crc32Update(0, toBytes(bin))));
        EXPECT_EQ(r.crcText.size(), 8u);
    }
}

TEST_F(Convert, HexToBinWithoutEndRecordWritesTheBinaryButNoCrc) {
    writeFileBytes(source, twoBlocks());
    const HexToBinResult r = ConvertHexToBin(source, target, 0xFF, CrcKind::Ccitt);
    EXPECT_EQ(r.status, HexToBinStatus::NoEndRecord);
    EXPECT_TRUE(r.crcText.empty());
    EXPECT_EQ(readFileBytes(target).size(), 48u);
}

TEST_F(Convert, HexToBinFailingAtTheThirdRecordKeepsTheFirstTwo) {
    std::string third = hexRecord(0x40, {9, 9});
    third[third.size() - 3] ^= 1; // spoil the checksum
    writeFileBytes(source, twoBlocks() + third + hexRecord(0x50, {7}) + ":00000001FF\r\n");
    const HexToBinResult r = ConvertHexToBin(source, target, 0x00, CrcKind::Ccitt);
    EXPECT_EQ(r.status, HexToBinStatus::ChecksumError);
    EXPECT_EQ(r.line, 3u);
    EXPECT_EQ(readFileBytes(target).size(), 48u);

    writeFileBytes(source, twoBlocks() + ":020000040000FA\r\n");
    EXPECT_EQ(ConvertHexToBin(source, target, 0x00, CrcKind::Ccitt).status,
              HexToBinStatus::UnknownType);
    EXPECT_EQ(readFileBytes(target).size(), 48u);
}

TEST(HexToBinBytes, EmptyDataRecordOnAnEmptyBinaryAddsNothing) {
    const HexToBinImage image =
        hexToBinBytes(":0000000000\r\n" + hexRecord(0x00, {0xAB}) + ":00000001FF\r\n", 0xFF);
    EXPECT_EQ(image.status, HexReadStatus::EndRecord);
    EXPECT_EQ(image.bytes, std::vector<uint8_t>{0xAB});
}

TEST_F(Convert, HexToBinOpenFailures) {
    EXPECT_EQ(ConvertHexToBin(dir.file("missing.hex"), target, 0, CrcKind::Ccitt).status,
              HexToBinStatus::OpenHexFailed);
    EXPECT_FALSE(std::filesystem::exists(target));
    writeFileBytes(source, ":00000001FF\r\n");
    EXPECT_EQ(ConvertHexToBin(source, dir.file("no/such/dir/t.bin"), 0, CrcKind::Ccitt).status,
              HexToBinStatus::OpenBinFailed);
}

TEST_F(Convert, HexFromSrecCatGivesTheSameBinaryAsSrecCat) {
    const std::string data = std::string(ZANTREL_TEST_DATA) + "/hexbin/";
    const HexToBinResult r = ConvertHexToBin(data + "srec.hex", target, 0x00, CrcKind::Ccitt);
    EXPECT_EQ(r.status, HexToBinStatus::Done);
    const std::string expected = readFileBytes(data + "srec.bin");
    ASSERT_EQ(expected.size(), 556u);
    EXPECT_EQ(readFileBytes(target), expected);
}

TEST_F(Convert, BinToHexThenHexToBinGivesTheSameBytes) {
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 7);
    writeFileBytes(source, bytes);
    ASSERT_EQ(ConvertBinToHex(source, target, ""), BinToHexStatus::Done);
    const std::string back = dir.file("back.bin");
    EXPECT_EQ(ConvertHexToBin(target, back, 0xFF, CrcKind::Crc16).status, HexToBinStatus::Done);
    EXPECT_EQ(readFileBytes(back), bytes);
}

struct AddressCase {
    const char* text;
    std::optional<uint32_t> address;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StartAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(StartAddress, IsHexadecimalWithOrWithoutPrefix) {
    EXPECT_EQ(parseStartAddress(GetParam().text), GetParam().address);
}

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
    EXPECT_EQ(ConvertBinToHex(source, target, "0100"), BinToHexStatus::Done);
    EXPECT_EQ(
        readFileBytes(target),
        ":10010000000102030405060708090A0B0C0D0E0F77\r\n:0401100010111213A5\r\n:00000001FF\r\n");
}

TEST_F(Convert, BinToHexFailures) {
    writeFileBytes(source, "");
    EXPECT_EQ(ConvertBinToHex(source, target, ""), BinToHexStatus::Done);
    EXPECT_EQ(readFileBytes(target), ":00000001FF\r\n");

    writeFileBytes(source, "abc");
    EXPECT_EQ(ConvertBinToHex(source, target, "G1"), BinToHexStatus::BadAddress);
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(readFileBytes(target), "");

    EXPECT_EQ(ConvertBinToHex(dir.file("missing.bin"), target, ""), BinToHexStatus::OpenBinFailed);
    EXPECT_EQ(ConvertBinToHex(source, dir.file("no/such/dir/t.hex"), ""),
              BinToHexStatus::OpenHexFailed);
}

TEST_F(Convert, BinToHexRefusesDataPastAddressFFFF) {
    writeFileBytes(source, std::string(0x100, 'x'));
    EXPECT_EQ(ConvertBinToHex(source, target, "FF00"), BinToHexStatus::Done);
    EXPECT_EQ(ConvertBinToHex(source, target, "FF01"), BinToHexStatus::TooLarge);
    EXPECT_EQ(readFileBytes(target), "");
}

struct CompareCase {
    const char* name;
    std::string hex1, hex2;
    bool ignoreSize;
    CompareOutcome outcome;
    int64_t romSize = 0x8000;
};

void PrintTo(const CompareCase& c, std::ostream* os) {
    *os << c.name;
}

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

class Compare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(Compare, GivesTheOutcome) {
    const CompareCase& c = GetParam();
    TempDir dir;
    writeFileBytes(dir.file("1.hex"), c.hex1);
    writeFileBytes(dir.file("2.hex"), c.hex2);
    const CompareResult r = CompareHexFiles(dir.file("1.hex"), dir.file("2.hex"), c.ignoreSize,
                                            c.romSize, dir.file("BinData.bin"));
    EXPECT_EQ(r.outcome, c.outcome);
}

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
                      CompareCase{"NegativeRomSize", block(0, 16, 1), block(0, 16, 1), true,
                                  CompareOutcome::NoMemory, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Convert, CompareStopsAfterAnEmptyFirstFileAndLeavesTheTargetImageInTheCopy) {
    writeFileBytes(source, "nothing\r\n");
    writeFileBytes(target, block(0, 16, 1));
    CompareResult r = CompareHexFiles(source, target, true, 0x8000, copy);
    EXPECT_EQ(r.outcome, CompareOutcome::File1Empty);
    EXPECT_FALSE(r.read2.has_value());

    writeFileBytes(source, block(0, 32, 1));
    r = CompareHexFiles(source, target, true, 0x8000, copy);
    EXPECT_EQ(r.outcome, CompareOutcome::Identical);
    EXPECT_EQ(r.read1->LoadedLength, 32u);
    EXPECT_EQ(r.read2->LoadedLength, 16u);
    EXPECT_EQ(readFileBytes(copy).size(), 16u);
}

TEST_F(Convert, CompareReportsDataBeyondTheRomSize) {
    writeFileBytes(source, block(0, 32, 1));
    writeFileBytes(target, block(0, 16, 1) + block(0x10, 16, 0x55));
    const CompareResult r = CompareHexFiles(source, target, false, 16, copy);
    // Within the 16 bytes both agree, but the target's second record could not
    // be loaded: the caller is told so.
    EXPECT_EQ(r.outcome, CompareOutcome::Identical);
    EXPECT_EQ(r.read1->droppedBytes, 16u);
    EXPECT_EQ(r.read2->droppedBytes, 16u);
}

} // namespace
