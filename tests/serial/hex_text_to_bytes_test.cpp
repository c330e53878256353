#include "serial/serial_link.h"

#include <gtest/gtest.h>

namespace {

struct HexCase {
    const char* text;
    QByteArray bytes;
    bool clean;
};

TEST(HexTextToBytes, ConvertsPairsAndReportsSkippedCharacters) {
    const HexCase cases[] = {
        {"A55A01", QByteArray("\xA5\x5A\x01", 3), true},
        {"A5 5A", QByteArray("\xA5\x5A", 2), false}, // the blank is skipped
        {"A 5A", QByteArray("\x0A\x5A", 2), false},  // a digit alone before a blank
        {"ABC", QByteArray("\xAB\x0C", 2), true},    // a last digit alone is a byte
        {"", QByteArray(), true},
        {"7", QByteArray("\x07", 1), true},
        {"G1", QByteArray("\x01", 1), false},
        {"1G", QByteArray("\x01", 1), false},
        {"ff00Fe", QByteArray("\xFF\x00\xFE", 3), true}, // both cases, a zero byte inside
        {"0x12", QByteArray("\x00\x12", 2), false},      // no prefix is understood
        {"\r\n12", QByteArray("\x12", 1), false},
    };
    for (const HexCase& c : cases) {
        QByteArray data(c.text);
        EXPECT_EQ(hexTextToBytes(data), c.clean) << '"' << c.text << '"';
        EXPECT_EQ(data.toHex(' '), c.bytes.toHex(' ')) << '"' << c.text << '"';
    }
}

} // namespace
