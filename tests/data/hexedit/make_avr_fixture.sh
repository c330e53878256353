#!/usr/bin/env bash
# Makes avr_far.hex, the HEX editor's fixture from a real AVR tool chain:
# avr-objcopy's Intel HEX of a small ATmega2560 program with a calibration
# table in low flash and a second table placed above 64 KiB, so that the file
# holds type 02 (segment) address records. Needs gcc-avr, binutils-avr and
# avr-libc (Debian packages of those names). Prints where the tables are; the
# round-trip test uses those addresses.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/avr_far.c" <<'C'
#include <avr/pgmspace.h>
#include <stdint.h>

const uint8_t calibration[16] PROGMEM = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                         0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};
const uint8_t farTable[40] __attribute__((section(".fartext"), used)) = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
volatile uint8_t sink;

int main(void) {
    for (uint8_t i = 0; i < sizeof calibration; ++i)
        sink = pgm_read_byte(&calibration[i]);
    for (;;) {
    }
}
C
avr-gcc -mmcu=atmega2560 -Os -Wl,--section-start=.fartext=0x10100 -o "$work/avr_far.elf" \
    "$work/avr_far.c"
avr-objcopy -O ihex "$work/avr_far.elf" avr_far.hex
avr-nm "$work/avr_far.elf" | grep -E ' (calibration|farTable)$'
