/*
 * Turns the raw values of captured terminal requests into the text of record fields, and matches
 * filter patterns against that text. ioctlName, ioctlSetsTermios and ioctlGetsTermios look codes
 * up in fixed tables. resultName maps negative results to errno names, and formatData renders
 * argument bytes as hex or as printable text. describeTermios and describeModemLines decode a
 * kernel termios and a TIOCM bit set. wildcardMatch and anyPatternMatches evaluate ';'-separated
 * include or exclude lists. No function keeps state between calls.
 */
#include "portmon/capture_text.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace portmon {
namespace {

struct IoctlEntry {
    uint32_t cmd;
    const char* name;
};

// ioctlName looks codes up here with a linear scan; a code not in the table comes out as
// hexadecimal.
constexpr IoctlEntry kIoctls[] = {
    {0x5401, "TCGETS"},         {0x5402, "TCSETS"},         {0x5403, "TCSETSW"},
    {0x5404, "TCSETSF"},        {0x5405, "TCGETA"},         {0x5406, "TCSETA"},
    {0x5407, "TCSETAW"},        {0x5408, "TCSETAF"},        {0x5409, "TCSBRK"},
    {0x540A, "TCXONC"},         {0x540B, "TCFLSH"},         {0x540C, "TIOCEXCL"},
    {0x540D, "TIOCNXCL"},       {0x540E, "TIOCSCTTY"},      {0x540F, "TIOCGPGRP"},
    {0x5410, "TIOCSPGRP"},      {0x5411, "TIOCOUTQ"},       {0x5412, "TIOCSTI"},
    {0x5413, "TIOCGWINSZ"},     {0x5414, "TIOCSWINSZ"},     {0x5415, "TIOCMGET"},
    {0x5416, "TIOCMBIS"},       {0x5417, "TIOCMBIC"},       {0x5418, "TIOCMSET"},
    {0x5419, "TIOCGSOFTCAR"},   {0x541A, "TIOCSSOFTCAR"},   {0x541B, "FIONREAD"},
    {0x541D, "TIOCCONS"},       {0x541E, "TIOCGSERIAL"},    {0x541F, "TIOCSSERIAL"},
    {0x5420, "TIOCPKT"},        {0x5421, "FIONBIO"},        {0x5422, "TIOCNOTTY"},
    {0x5423, "TIOCSETD"},       {0x5424, "TIOCGETD"},       {0x5425, "TCSBRKP"},
    {0x5427, "TIOCSBRK"},       {0x5428, "TIOCCBRK"},       {0x5429, "TIOCGSID"},
    {0x542E, "TIOCGRS485"},     {0x542F, "TIOCSRS485"},     {0x5441, "TIOCGPTPEER"},
    {0x5450, "FIONCLEX"},       {0x5451, "FIOCLEX"},        {0x5452, "FIOASYNC"},
    {0x5456, "TIOCGLCKTRMIOS"}, {0x5457, "TIOCSLCKTRMIOS"}, {0x545C, "TIOCMIWAIT"},
    {0x545D, "TIOCGICOUNT"},    {0x802C542A, "TCGETS2"},    {0x402C542B, "TCSETS2"},
    {0x402C542C, "TCSETSW2"},   {0x402C542D, "TCSETSF2"},   {0x80045430, "TIOCGPTN"},
    {0x40045431, "TIOCSPTLCK"},
};

// Kernel termios bits (asm-generic/termbits.h), spelled out here because
// <termios.h> and <asm/termbits.h> cannot be included together.
constexpr uint32_t kCBAUD = 0010017, kBOTHER = 0010000, kCSIZE = 0000060, kCSTOPB = 0000100,
                   kPARENB = 0000400, kPARODD = 0001000, kCMSPAR = 010000000000,
                   kCRTSCTS = 020000000000, kIXON = 0002000, kIXOFF = 0010000;

// Speeds for the sixteen codes with the extended-rate bit clear, indexed by cflag & CBAUD; index 0
// (B0) gives 0.
constexpr std::array<uint32_t, 16> kLowBauds = {0,   50,   75,   110,  134,  150,  200,   300,
                                                600, 1200, 1800, 2400, 4800, 9600, 19200, 38400};
// Speeds for the extended codes, indexed by the low four bits once the extended-rate bit is set.
// Index 0 would be BOTHER itself, which describeTermios handles before it reaches this table.
constexpr std::array<uint32_t, 16> kHighBauds = {
    0,       57600,   115200,  230400,  460800,  500000,  576000,  921600,
    1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

// memcpy reads a native-endian word at any alignment. The caller must first check that the span
// holds offset + 4 bytes.
uint32_t readU32(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

} // namespace

// A code missing from the table is printed in eight hex digits, so 0x1234 gives "0x00001234"; the
// 16-byte buffer holds those 10 characters and the NUL.
std::string ioctlName(uint32_t cmd) {
    for (const auto& e : kIoctls)
        if (e.cmd == cmd)
            return e.name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", cmd);
    return buf;
}

// Errno values come back as -4095 to -1. strerrorname_np gives null for a number it does not know;
// such a number, like any result below -4095 (for example -5000), prints as "ERROR -5000".
std::string resultName(int64_t result) {
    if (result >= 0)
        return "SUCCESS";
    if (result >= -4095) {
        if (const char* name = strerrorname_np(static_cast<int>(-result)))
            return name;
    }
    return "ERROR " + std::to_string(result);
}

// In hex, a blank goes before every byte but the first, so three bytes give "48 45 4C" with no
// trailing blank, within the 3-per-byte reserve. In text, every byte outside 0x20..0x7E, TAB and
// DEL included, becomes '.'.
std::string formatData(std::span<const uint8_t> data, bool hex) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    if (hex) {
        out.reserve(data.size() * 3);
        for (uint8_t b : data) {
            if (!out.empty())
                out += ' ';
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
    } else {
        out.reserve(data.size());
        for (uint8_t b : data)
            out += (b >= 0x20 && b < 0x7f) ? static_cast<char>(b) : '.';
    }
    return out;
}

// The 36 bytes are the kernel struct termios: four flag words (c_iflag at 0, c_cflag at 8), the
// line byte and 19 control characters. termios2 adds the two speed words at 36 and 40.
std::optional<std::string> describeTermios(std::span<const uint8_t> bytes) {
    if (bytes.size() < 36)
        return std::nullopt;
    const uint32_t iflag = readU32(bytes, 0);
    const uint32_t cflag = readU32(bytes, 8);
    uint32_t baud = 0;
    const uint32_t code = cflag & kCBAUD;
    // When the speed code is BOTHER itself, the rate is arbitrary and sits in c_ospeed, which only
    // the 44-byte termios2 has. With fewer bytes nothing is returned.
    if (code == kBOTHER) {
        if (bytes.size() < 44)
            return std::nullopt;
        baud = readU32(bytes, 40); // c_ospeed of termios2
    } else if (code & kBOTHER) {
        baud = kHighBauds[code & 017];
    } else {
        baud = kLowBauds[code];
    }
    // CSIZE holds 0 to 3 in bits 4-5 for CS5 to CS8. CS8 (0000060) gives 5 + 3 = 8.
    const int bits = 5 + static_cast<int>((cflag & kCSIZE) >> 4);
    char parity = 'N';
    if (cflag & kPARENB) {
        // CMSPAR turns odd and even parity into mark and space: PARENB|PARODD|CMSPAR gives 'M'.
        if (cflag & kCMSPAR)
            parity = (cflag & kPARODD) ? 'M' : 'S';
        else
            parity = (cflag & kPARODD) ? 'O' : 'E';
    }
    const int stop = (cflag & kCSTOPB) ? 2 : 1;
    const bool rtscts = cflag & kCRTSCTS;
    // Either IXON or IXOFF alone counts as software flow control.
    const bool xonxoff = iflag & (kIXON | kIXOFF);
    std::string flow = rtscts && xonxoff ? "RTS/CTS and XON/XOFF flow control"
                       : rtscts          ? "RTS/CTS flow control"
                       : xonxoff         ? "XON/XOFF flow control"
                                         : "no flow control";
    // For example, B9600 with CS7, PARENB, CSTOPB and CRTSCTS reads "9600 7E2, RTS/CTS flow
    // control".
    return std::to_string(baud) + ' ' + std::to_string(bits) + parity + std::to_string(stop) +
           ", " + flow;
}

std::string describeModemLines(uint32_t bits) {
    // The table's order, not the bit order, decides the order of the names, so CD (0x040) is
    // printed after DSR (0x100).
    static constexpr std::pair<uint32_t, const char*> kLines[] = {{0x002, "DTR"}, {0x004, "RTS"},
                                                                  {0x020, "CTS"}, {0x100, "DSR"},
                                                                  {0x040, "CD"},  {0x080, "RI"}};
    std::string out;
    for (const auto& [bit, name] : kLines) {
        if (bits & bit) {
            if (!out.empty())
                out += ' ';
            out += name;
        }
    }
    return out.empty() ? "none" : out;
}

// The TCSETS, TCSETSW and TCSETSF codes of the table and their termios2 forms TCSETS2, TCSETSW2
// and TCSETSF2.
bool ioctlSetsTermios(uint32_t cmd) {
    switch (cmd) {
    case 0x5402:
    case 0x5403:
    case 0x5404:
    case 0x402C542B:
    case 0x402C542C:
    case 0x402C542D:
        return true;
    default:
        return false;
    }
}

bool ioctlGetsTermios(uint32_t cmd) {
    // TCGETS and its termios2 form TCGETS2.
    return cmd == 0x5401 || cmd == 0x802C542A;
}

bool wildcardMatch(std::string_view pattern, std::string_view text) {
    // Iterative match with one backtrack point: linear enough for 128 bytes.
    size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    // Trace "A*C" against "ABC": A matches; '*' saves starP=1 and starT=1; 'C' fails on 'B', so
    // the star takes 'B' and t moves to 2; C matches and the whole pattern is used, giving true.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // p moves past the star so that it first matches nothing; starT records where that
            // attempt began.
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            // The star takes one more character of text, and matching restarts just after it.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "AB*" matches "AB".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool anyPatternMatches(std::string_view patterns, std::string_view text) {
    while (!patterns.empty()) {
        const size_t semi = patterns.find(';');
        // With no ';' left, find returns npos and substr takes the rest of the list.
        std::string_view one = patterns.substr(0, semi);
        while (!one.empty() && one.front() == ' ')
            one.remove_prefix(1);
        while (!one.empty() && one.back() == ' ')
            one.remove_suffix(1);
        // Empty or blank pieces, as in "A;;B", are skipped, so an empty or all-blank list matches
        // nothing.
        if (!one.empty() && wildcardMatch(one, text))
            return true;
        if (semi == std::string_view::npos)
            break;
        patterns.remove_prefix(semi + 1);
    }
    return false;
}

} // namespace portmon
