#pragma once

// The output speed of a terminal as the kernel holds it (any rate, not only
// the Bnnn constants). Kept in its own file: <asm/termbits.h> clashes with
// <termios.h>.
unsigned ptyOutputSpeed(int fd);
