#include "hexbin/hex_text.h"

#include "tests/hexbin/hex_test_util.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(BinToText, CLinesEndWithoutCommaAtTheLastByte) {
    EXPECT_EQ(BinToText(std::vector<uint8_t>{0x12, 0xAB, 0x05}, TextStyle{}),
              (Lines{"const unsigned char BinCode[]={", "\t0x12,\t\t// 0", "\t0xAB,\t\t// 1",
                     "\t0x05\t\t// 2", "};", ""}));
}

TEST(BinToText, AsmLinesWithPostfixAndPrefixMarkers) {
    TextStyle style;
    style.code = CodeStyle::Asm;
    EXPECT_EQ(
        BinToText(std::vector<uint8_t>{0x12, 0xAB, 0x05}, style),
        (Lines{"BinTable:", "\tDB\t012H\t\t; 0", "\tDB\t0ABH\t\t; 1", "\tDB\t005H\t\t; 2", ""}));
    style.place = MarkerPlace::Prefix;
    style.marker = "0x";
    style.dataDefine = ".byte";
    EXPECT_EQ(BinToText(std::vector<uint8_t>{0xAB}, style),
              (Lines{"BinTable:", "\t.byte\t0x0AB\t\t; 0", ""}));
}

TEST(BinToText, EmptyInputGivesHeaderAndClosing) {
    EXPECT_EQ(BinToText({}, TextStyle{}), (Lines{"const unsigned char BinCode[]={", "};", ""}));
    TextStyle asmStyle;
    asmStyle.code = CodeStyle::Asm;
    EXPECT_EQ(BinToText({}, asmStyle), (Lines{"BinTable:", ""}));
}

TEST(BinToText, IndicesAreHexadecimal) {
    const Lines lines = BinToText(std::vector<uint8_t>(17, 0x5A), TextStyle{});
    ASSERT_EQ(lines.size(), 17u + 3);
    EXPECT_EQ(lines[16], "\t0x5A,\t\t// F");
    EXPECT_EQ(lines[17], "\t0x5A\t\t// 10");
}

TEST(HexToText, TakesBytesInFileOrderKeepingTheirDigits) {
    const std::string hex =
        hexRecord(0x8000, {0xA1, 0xA2, 0xA3, 0xA4}) + ":04000000b1b2b3b432\r\n" + ":00000001FF\r\n";
    const HexTextResult r = HexToText(hex, TextStyle{});
    EXPECT_EQ(r.status, HexReadStatus::EndRecord);
    EXPECT_EQ(r.lines,
              (Lines{"const unsigned char BinCode[]={", "\t0xA1,\t\t// 0", "\t0xA2,\t\t// 1",
                     "\t0xA3,\t\t// 2", "\t0xA4,\t\t// 3", "\t0xb1,\t\t// 4", "\t0xb2,\t\t// 5",
                     "\t0xb3,\t\t// 6", "\t0xb4\t\t// 7", "};", ""}));
    TextStyle asmStyle;
    asmStyle.code = CodeStyle::Asm;
    EXPECT_EQ(HexToText(hex, asmStyle).lines[5], "\tDB\t0b1H\t\t; 4");
}

TEST(HexToText, ARecordErrorStillClosesTheTable) {
    std::string bad = hexRecord(0x10, {3});
    bad[bad.size() - 3] ^= 1;
    const HexTextResult r =
        HexToText(hexRecord(0, {1}) + hexRecord(4, {2}) + bad + hexRecord(0x20, {4}), TextStyle{});
    EXPECT_EQ(r.status, HexReadStatus::ChecksumError);
    EXPECT_EQ(r.line, 3u);
    EXPECT_EQ(r.lines, (Lines{"const unsigned char BinCode[]={", "\t0x01,\t\t// 0",
                              "\t0x02\t\t// 1", "};", ""}));

    const HexTextResult unknown = HexToText(":020000040000FA\r\n", TextStyle{});
    EXPECT_EQ(unknown.status, HexReadStatus::UnknownType);
    EXPECT_EQ(unknown.lines, (Lines{"const unsigned char BinCode[]={", "};", ""}));
}

} // namespace
