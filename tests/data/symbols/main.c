/* The program around fixture.c: touches every global so none is dropped. */
#include <stdint.h>
#ifdef __AVR__
#include <avr/io.h>
#endif

extern char c_plain;
extern uint8_t table[4];
extern const uint8_t flash_table[8];
uint16_t tick(void);

uint8_t unset_buffer[12];
int main(void);
int main(void) {
#ifdef __AVR__
    PORTB = table[1];
#endif
    unset_buffer[0] = (uint8_t)c_plain;
    for (;;)
        tick();
}
