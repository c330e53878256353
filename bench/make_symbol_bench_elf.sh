#!/usr/bin/env bash
# Builds the firmware image for symbol_import_bench: 5,000 globals of mixed
# types (integers, floats, structures, short and long arrays, tables in
# flash) compiled with DWARF for a Cortex-M, about 2 MB in all.
#   bench/make_symbol_bench_elf.sh OUT.elf
# Needs gcc-arm-none-eabi.
set -euo pipefail
out=${1:?usage: $0 OUT.elf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
    echo '#include <stdint.h>'
    echo 'struct sample { uint16_t raw; int8_t trim[3]; float scaled; struct { uint8_t lo, hi; } range; };'
    echo 'union word { uint32_t all; uint8_t bytes[4]; };'
    for ((i = 0; i < 5000; i++)); do
        case $((i % 10)) in
        0) echo "uint8_t u8_$i = $((i % 256));" ;;
        1) echo "int16_t s16_$i = -$i;" ;;
        2) echo "int32_t s32_$i = $i;" ;;
        3) echo "float f_$i = $i.5f;" ;;
        4) echo "struct sample rec_$i;" ;;
        5) echo "uint16_t short_$i[8];" ;;
        6) echo "uint8_t buffer_$i[64];" ;;
        7) echo "union word w_$i;" ;;
        8) echo "double d_$i = $i.25;" ;;
        9) echo "const uint8_t table_$i[3400] = {$((i % 251)), 1, 2, 3};" ;;
        esac
    done
    echo 'int main(void); int main(void) { for (;;) {} }'
} >"$work/many.c"

cat >"$work/big.ld" <<'LD'
MEMORY { flash (rx) : ORIGIN = 0x08000000, LENGTH = 4M
         ram (rwx) : ORIGIN = 0x20000000, LENGTH = 1M }
ENTRY(main)
SECTIONS {
    .text : { *(.text*) *(.rodata*) } > flash
    .data : { *(.data*) } > ram AT > flash
    .bss : { *(.bss*) *(COMMON) } > ram
}
LD
arm-none-eabi-gcc -mcpu=cortex-m3 -mthumb -O0 -gdwarf-4 -nostdlib -T "$work/big.ld" \
    "$work/many.c" -o "$out"
ls -l "$out"
