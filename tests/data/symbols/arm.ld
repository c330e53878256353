/* A bare Cortex-M layout: flash at 0x08000000, RAM at 0x20000000. */
MEMORY {
    flash (rx) : ORIGIN = 0x08000000, LENGTH = 64K
    ram (rwx) : ORIGIN = 0x20000000, LENGTH = 20K
}
ENTRY(main)
SECTIONS {
    .text : { *(.text*) *(.rodata*) } > flash
    .data : { *(.data*) } > ram AT > flash
    .bss : { *(.bss*) *(COMMON) } > ram
}
