/*
 * Checks the helpers that turn captured serial-port data into text: line settings from raw kernel
 * termios bytes, ioctl and result names, data as hex or printable characters, modem line names,
 * and semicolon-separated wildcard filters. Each case compares exact strings, so any change to
 * spacing, case or order in the output fails here.
 */
#include "portmon/capture_text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace portmon {
namespace {

// A kernel termios (36 bytes) or termios2 (44 bytes) with the given flags.
std::vector<uint8_t> termiosBytes(uint32_t iflag, uint32_t cflag, uint32_t ospeed = 0,
                                  size_t size = 36) {
    // Zero-filled, so c_oflag, c_lflag and c_cc stay 0; c_iflag sits at offset 0, c_cflag at 8
    // and, in termios2 only, c_ospeed at 40, all copied in host byte order.
    std::vector<uint8_t> b(size, 0);
    std::memcpy(b.data(), &iflag, 4);
    std::memcpy(b.data() + 8, &cflag, 4);
    if (size >= 44)
        std::memcpy(b.data() + 40, &ospeed, 4);
    return b;
}

// Octal values as in the kernel's termios headers; BOTHER says the real speed is in c_ospeed
// instead of a B code.
constexpr uint32_t B9600 = 0000015, B115200 = 0010002, B4000000 = 0010017, BOTHER = 0010000;
constexpr uint32_t CS7 = 0000040, CS8 = 0000060, CSTOPB = 0000100, PARENB = 0000400,
                   PARODD = 0001000, CMSPAR = 010000000000, CRTSCTS = 020000000000, IXON = 0002000;

// Expected text is speed, data bits, parity letter and stop bits, then flow control; under PARENB,
// CMSPAR turns odd into mark (M) and even into space (S).
TEST(DescribeTermios, LineSettings) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    const Case cases[] = {
        {termiosBytes(0, B115200 | CS8), "115200 8N1, no flow control"},
        {termiosBytes(0, B9600 | CS7 | PARENB | CSTOPB), "9600 7E2, no flow control"},
        {termiosBytes(0, B9600 | CS8 | PARENB | PARODD), "9600 8O1, no flow control"},
        {termiosBytes(0, B9600 | CS8 | PARENB | PARODD | CMSPAR), "9600 8M1, no flow control"},
        {termiosBytes(0, B9600 | CS8 | PARENB | CMSPAR), "9600 8S1, no flow control"},
        {termiosBytes(0, B115200 | CS8 | CRTSCTS), "115200 8N1, RTS/CTS flow control"},
        {termiosBytes(IXON, B115200 | CS8), "115200 8N1, XON/XOFF flow control"},
        {termiosBytes(0, B4000000 | CS8), "4000000 8N1, no flow control"},
        // A speed with no B constant travels in c_ospeed of termios2.
        {termiosBytes(0, BOTHER | CS8, 250000, 44), "250000 8N1, no flow control"},
        {termiosBytes(0, 0 | CS8), "0 8N1, no flow control"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeTermios(c.bytes), c.expected);
}

TEST(DescribeTermios, TooFewBytesGiveNothing) {
    EXPECT_EQ(describeTermios(termiosBytes(0, B9600 | CS8, 0, 35)), std::nullopt);
    // BOTHER needs the speed field of termios2.
    EXPECT_EQ(describeTermios(termiosBytes(0, BOTHER | CS8, 0, 36)), std::nullopt);
}

TEST(CaptureText, IoctlAndResultNames) {
    EXPECT_EQ(ioctlName(0x5401), "TCGETS");
    EXPECT_EQ(ioctlName(0x5402), "TCSETS");
    EXPECT_EQ(ioctlName(0x5415), "TIOCMGET");
    EXPECT_EQ(ioctlName(0x540B), "TCFLSH");
    EXPECT_EQ(ioctlName(0x402C542B), "TCSETS2");
    EXPECT_EQ(ioctlName(0x1234ABCD), "0x1234ABCD");
    // Any non-negative result counts as success, like the 5 bytes here; negative ones are named by
    // their negated errno, and unknown ones print as ERROR with the value.
    EXPECT_EQ(resultName(0), "SUCCESS");
    EXPECT_EQ(resultName(5), "SUCCESS");
    EXPECT_EQ(resultName(-5), "EIO");
    EXPECT_EQ(resultName(-16), "EBUSY");
    EXPECT_EQ(resultName(-100000), "ERROR -100000");
}

TEST(CaptureText, DataAsHexOrText) {
    const std::vector<uint8_t> bytes = {'H', 'i', '\t', 0x00, 0x7f, 0xff, ' '};
    // Hex mode gives two uppercase digits per byte with single spaces; text mode keeps printable
    // ASCII, space included, and shows tab, NUL, 0x7F and 0xFF as dots.
    EXPECT_EQ(formatData(bytes, true), "48 69 09 00 7F FF 20");
    // TAB separates fields, so it never appears inside one.
    EXPECT_EQ(formatData(bytes, false), "Hi.... ");
    EXPECT_EQ(formatData({}, true), "");
    EXPECT_EQ(describeModemLines(0x002 | 0x004 | 0x020), "DTR RTS CTS");
    EXPECT_EQ(describeModemLines(0), "none");
}

// Patterns split at semicolons, are trimmed, ignore case, take * for any run and ? for one
// character, and must cover the whole text, so IRP_MJ_READX and the trailing ZZ fail; a list left
// with no pattern matches nothing.
TEST(CaptureText, FilterPatterns) {
    struct Case {
        const char* patterns;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*", "IRP_MJ_READ", true},
        {"*", "", true},
        {"IRP_MJ_READ;IRP_MJ_WRITE", "IRP_MJ_WRITE", true},
        {"IRP_MJ_READ;IRP_MJ_WRITE", "IRP_MJ_READX", false},
        {"IRP_MJ_READ;IRP_MJ_WRITE", "IRP_MJ_CLOSE", false},
        {"irp_mj_*", "IRP_MJ_CLOSE", true},
        {"PICO?OM", "picocom", true},
        {"*COM*", "picocom:4711", true},
        {"A*B*C", "AXXBYYCZZ", false},
        {"A*B*C", "AXXBYYC", true},
        {" IRP_MJ_READ ; ", "IRP_MJ_READ", true},
        {";;", "IRP_MJ_READ", false},
        {"", "IRP_MJ_READ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(anyPatternMatches(c.patterns, c.text), c.match) << c.patterns << " / " << c.text;
}

} // namespace
} // namespace portmon
