/*
 * Converts hexadecimal text to bytes in place, pairing digits from the left and reporting whether
 * only digits were seen.
 */
#include "serial/serial_link.h"

namespace {

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool hexTextToBytes(QByteArray& data) {
    bool clean = true;
    int pending = -1;
    qsizetype out = 0; // output never overtakes input: one byte per one or two characters
    const qsizetype length = data.size();
    char* bytes = data.data();
    for (qsizetype i = 0; i < length; ++i) {
        const int digit = hexDigitValue(bytes[i]);
        if (pending < 0) {
            if (digit < 0) {
                clean = false;
            } else if (i == length - 1) {
                // A lone last digit becomes its own byte: "A55" gives A5 05.
                bytes[out++] = char(digit);
            } else {
                pending = digit;
            }
        } else {
            if (digit < 0) {
                // A non-digit after one digit writes that digit alone as a byte, so "A 1" gives 0A
                // then 01, and the text counts as unclean.
                bytes[out++] = char(pending);
                clean = false;
            } else {
                bytes[out++] = char(pending * 16 + digit);
            }
            pending = -1;
        }
    }
    data.truncate(out);
    return clean;
}
