/*
 * Tests turning raw bytes and Intel HEX text into C or assembler table text, and the file wrappers
 * around both. Results are compared with exact expected strings or with golden files. The file
 * tests also check the data size limit and the refusal of non-regular files. memo builds expected
 * text from lines, and assembler gives the assembler style with every other option at its default.
 */
#include "hexbin/hex_text.h"

#include "tests/hexbin/hex_test_util.h"
#include "tests/support/golden.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using Lines = std::vector<std::string>;

// The memo text of these lines.
std::string memo(const Lines& lines) {
    // Lines are joined by newlines with none after the last, so a trailing empty string in the
    // list gives the final newline.
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text.append(i ? "\n" : "").append(lines[i]);
    return text;
}

CodeOutputOptions assembler() {
    CodeOutputOptions options;
    options.language = CodeLanguage::Assembler;
    return options;
}

// The C table puts a comma after each byte but the last, and its index comment counts from 0.
TEST(BinToText, CLinesEndWithoutCommaAtTheLastByte) {
    EXPECT_EQ(BinToText(std::vector<uint8_t>{0x12, 0xAB, 0x05}, CodeOutputOptions{}),
              memo({"const unsigned char BinCode[]={", "\t0x12,\t\t// 0", "\t0xAB,\t\t// 1",
                    "\t0x05\t\t// 2", "};", ""}));
}

TEST(BinToText, AsmLinesWithPostfixAndPrefixMarkers) {
    CodeOutputOptions style = assembler();
    EXPECT_EQ(
        BinToText(std::vector<uint8_t>{0x12, 0xAB, 0x05}, style),
        memo({"BinTable:", "\tDB\t012H\t\t; 0", "\tDB\t0ABH\t\t; 1", "\tDB\t005H\t\t; 2", ""}));
    // Switching to a prefix marker keeps the leading 0 of each byte, so 0xAB is written 0x0AB.
    style.markerPlace = MarkerPlace::Prefix;
    style.hexMarker = "0x";
    style.dataDefine = ".byte";
    EXPECT_EQ(BinToText(std::vector<uint8_t>{0xAB}, style),
              memo({"BinTable:", "\t.byte\t0x0AB\t\t; 0", ""}));
}

TEST(BinToText, EmptyInputGivesHeaderAndClosing) {
    EXPECT_EQ(BinToText({}, CodeOutputOptions{}),
              memo({"const unsigned char BinCode[]={", "};", ""}));
    // With no bytes the C form still has its header and closing line, while the assembler form has
    // only its label.
    EXPECT_EQ(BinToText({}, assembler()), memo({"BinTable:", ""}));
}

TEST(BinToText, IndicesAreHexadecimal) {
    // Seventeen bytes take indices 0 to 0x10: index 15 prints as F, and index 16 prints as 10 with
    // no comma because it is last. The newline count is one per byte plus the header and the
    // closing line.
    const std::string text = BinToText(std::vector<uint8_t>(17, 0x5A), CodeOutputOptions{});
    EXPECT_NE(text.find("\n\t0x5A,\t\t// F\n"), std::string::npos);
    EXPECT_NE(text.find("\n\t0x5A\t\t// 10\n};\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 17 + 2);
}

TEST(HexToText, TakesBytesInFileOrderKeepingTheirDigits) {
    // The record at 0x8000 comes before one at address 0, yet the table lists bytes in file order,
    // not by address, and keeps the lower-case digits of the second record as written.
    const std::string hex =
        hexRecord(0x8000, {0xA1, 0xA2, 0xA3, 0xA4}) + ":04000000b1b2b3b432\r\n" + ":00000001FF\r\n";
    const HexTextResult r = HexToText(hex, CodeOutputOptions{});
    EXPECT_EQ(r.status, HexReadStatus::EndRecord);
    EXPECT_EQ(r.text, memo({"const unsigned char BinCode[]={", "\t0xA1,\t\t// 0", "\t0xA2,\t\t// 1",
                            "\t0xA3,\t\t// 2", "\t0xA4,\t\t// 3", "\t0xb1,\t\t// 4",
                            "\t0xb2,\t\t// 5", "\t0xb3,\t\t// 6", "\t0xb4\t\t// 7", "};", ""}));
    EXPECT_NE(HexToText(hex, assembler()).text.find("\n\tDB\t0b1H\t\t; 4\n"), std::string::npos);
}

TEST(HexToText, ARecordErrorStillClosesTheTable) {
    std::string bad = hexRecord(0x10, {3});
    // Flipping the low bit of the last checksum digit breaks the third record, whose checksum EC
    // becomes EB.
    bad[bad.size() - 3] ^= 1;
    const HexTextResult r = HexToText(
        hexRecord(0, {1}) + hexRecord(4, {2}) + bad + hexRecord(0x20, {4}), CodeOutputOptions{});
    // Reading stops at the bad record, so the fourth record is not listed, yet the table is still
    // closed and the last listed byte loses its comma.
    EXPECT_EQ(r.status, HexReadStatus::ChecksumError);
    EXPECT_EQ(r.line, 3u);
    EXPECT_EQ(r.text, memo({"const unsigned char BinCode[]={", "\t0x01,\t\t// 0", "\t0x02\t\t// 1",
                            "};", ""}));

    // Type 04 is not accepted here, and with no byte read the text is only the header and the
    // closing.
    const HexTextResult unknown = HexToText(":020000040000FA\r\n", CodeOutputOptions{});
    EXPECT_EQ(unknown.status, HexReadStatus::UnknownType);
    EXPECT_EQ(unknown.text, memo({"const unsigned char BinCode[]={", "};", ""}));
}

// A reset vector, a timer vector and a routine at 0100 in lower-case digits:
// the gaps between them give no bytes.
const std::string kVectorsHex = hexRecord(0x0000, {0x02, 0x01, 0x00}) + hexRecord(0x000B, {0x32}) +
                                ":0601000075812f12010ab7\r\n" + ":00000001FF\r\n";

TEST(HexToText, ImageWithGapsMatchesGolden) {
    const HexTextResult c = HexToText(kVectorsHex, CodeOutputOptions{});
    EXPECT_EQ(c.status, HexReadStatus::EndRecord);
    // Only the 3+1+6 bytes inside records count; the gaps between their addresses add none.
    EXPECT_EQ(c.dataBytes, 10u);
    expectMatchesGolden("hex_to_c.txt", c.text);

    const HexTextResult a = HexToText(kVectorsHex, assembler());
    EXPECT_EQ(a.status, HexReadStatus::EndRecord);
    expectMatchesGolden("hex_to_asm.txt", a.text);
}

// Eighteen bytes: the indices pass 9 and F.
const std::vector<uint8_t> kEighteenBytes = {0x5A, 0x54, 0x01, 0x02, 0x00, 0xFF, 0x80, 0x7F, 0x10,
                                             0x20, 0xA5, 0x5A, 0xC3, 0x3C, 0xDE, 0xAD, 0xBE, 0xEF};

TEST(BinToText, EighteenBytesMatchGolden) {
    expectMatchesGolden("bin_to_c.txt", BinToText(kEighteenBytes, CodeOutputOptions{}));

    CodeOutputOptions style = assembler();
    style.dataDefine = ".byte";
    style.hexMarker = "$";
    style.markerPlace = MarkerPlace::Prefix;
    expectMatchesGolden("bin_to_asm.txt", BinToText(kEighteenBytes, style));
}

TEST(TableFiles, RefuseMoreThanOneMiBOfDataAndWhatIsNotAFile) {
    TempDir dir;
    const std::string bin = dir.file("big.bin"), hex = dir.file("big.hex");
    writeFileBytes(bin, std::string(kTextTableLimit + 1, '\0'));
    EXPECT_EQ(binFileToText(bin, CodeOutputOptions{}).problem, TableFileProblem::TooLarge);

    std::string text;
    const std::string record = hexRecord(0, std::vector<uint8_t>(128, 0x5A));
    // kTextTableLimit/128 full records make exactly the limit, which is accepted; one more
    // one-byte record goes past it and is refused with empty text.
    for (size_t i = 0; i < kTextTableLimit / 128; ++i)
        text += record;
    writeFileBytes(hex, text);
    const TableFileResult atLimit = hexFileToText(hex, CodeOutputOptions{});
    EXPECT_EQ(atLimit.problem, TableFileProblem::None);
    EXPECT_EQ(atLimit.table.dataBytes, kTextTableLimit);
    writeFileBytes(hex, text + hexRecord(0, {1}));
    const TableFileResult above = hexFileToText(hex, CodeOutputOptions{});
    EXPECT_EQ(above.problem, TableFileProblem::TooLarge);
    EXPECT_TRUE(above.table.text.empty());

    const std::string fifo = dir.file("pipe");
    // A named pipe and /dev/zero are both refused as not regular files, by the binary reader and
    // the hex reader alike.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        for (const TableFileResult& r :
             {binFileToText(path, CodeOutputOptions{}), hexFileToText(path, CodeOutputOptions{})}) {
            EXPECT_EQ(r.problem, TableFileProblem::Unreadable) << path;
            EXPECT_EQ(r.failure.problem, FileProblem::NotRegular) << path;
        }
    }
}

TEST(TableFiles, BinFileGivesTheSameTextAsItsBytes) {
    TempDir dir;
    writeFileBytes(dir.file("d.bin"), "\x12\xAB");
    const TableFileResult r = binFileToText(dir.file("d.bin"), assembler());
    EXPECT_EQ(r.problem, TableFileProblem::None);
    // Reading a binary file gives the same text as converting its bytes directly.
    EXPECT_EQ(r.table.text, BinToText(std::vector<uint8_t>{0x12, 0xAB}, assembler()));
}

} // namespace
