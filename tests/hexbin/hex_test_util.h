/*
 * Builds Intel HEX data records by hand, so expected input does not depend on the writer under
 * test.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One data record written out independently of the code under test.
inline std::string hexRecord(unsigned address, const std::vector<uint8_t>& data,
                             unsigned type = 0) {
    char buf[16];
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                  type);
    std::string line = buf;
    for (uint8_t b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    // The checksum is the two's complement of the low byte of the sum: address 0 with data {0x11}
    // sums to 1+0x11=0x12, so it is 0x100-0x12, written EE.
    std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + buf + "\r\n";
}

inline std::vector<uint8_t> toBytes(const std::string& s) {
    return {s.begin(), s.end()};
}
