#!/usr/bin/env bash
# Rebuilds the ELF and map fixtures of this folder from fixture.c and main.c.
# Needs gcc-avr with avr-libc, and gcc-arm-none-eabi; the tests only read
# the results.
set -euo pipefail
cd "$(dirname "$0")"

avr=(avr-gcc -mmcu=atmega328p -O0 fixture.c main.c)
# Plain -g of avr-gcc 5 is STABS; the typed builds ask for DWARF.
"${avr[@]}" -gdwarf-2 -Wl,-Map=avr_dwarf2.map -o avr_dwarf2.elf
"${avr[@]}" -gdwarf-4 -fdata-sections -Wl,-Map=avr_sections.map -o avr_dwarf4.elf
"${avr[@]}" -g -o avr_stabs.elf
avr-objcopy --strip-debug avr_dwarf2.elf avr_nodebug.elf
avr-strip -o avr_stripped.elf avr_dwarf2.elf

arm=(arm-none-eabi-gcc -mcpu=cortex-m3 -mthumb -O0 -nostdlib -T arm.ld fixture.c main.c)
"${arm[@]}" -gdwarf-4 -fdata-sections -Wl,-Map=arm_sections.map -o arm_dwarf4.elf
"${arm[@]}" -g -gdwarf-5 -o arm_dwarf5.elf
"${arm[@]}" -gdwarf-4 -mbig-endian -o arm_big_endian.elf

# Map files name the build folder; keep them the same wherever they are made.
sed -i "s|$PWD/||g" ./*.map
