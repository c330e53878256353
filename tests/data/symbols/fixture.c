/* Globals of every kind the ELF reader takes, for the fixtures in this
   folder (see make-fixtures.sh). */
#include <stdint.h>

#ifdef __AVR__
/* On AVR the table goes into program memory. Elsewhere the macro is empty, so the same source also
   builds for the host. */
#define IN_FLASH __attribute__((__progmem__))
#else
#define IN_FLASH
#endif

enum run_mode { MODE_OFF, MODE_ON, MODE_AUTO };
enum trim { TRIM_DOWN = -1, TRIM_NONE, TRIM_UP };
typedef uint16_t word_t;

struct limits {
    int16_t low;
    int16_t high;
};

struct calibration {
    word_t gain[3];
    int8_t offset;
    struct limits range;
    float scale;
    /* ready and level are bit-fields sharing storage, with tail after them. */
    unsigned ready : 1;
    unsigned level : 3;
    uint8_t tail;
};

union word {
    uint32_t all;
    uint8_t bytes[4];
};

char c_plain = 'A';
signed char c_signed = -5;
unsigned char c_unsigned = 200;
short s_short = -1234;
unsigned short s_ushort = 60000;
int i_int = -100;
unsigned int i_uint = 100;
long l_long = -70000;
unsigned long l_ulong = 70000;
long long ll_long = -5;
float f_float = 1.5f;
double d_double = 2.25;
volatile uint8_t* p_pointer;
enum run_mode mode = MODE_AUTO;
enum trim trim = TRIM_DOWN;
/* Members in order: gain {1,2,3}, offset -4, range {-10,10}, scale 0.5, ready 1, level 5 (three
   bits hold up to 7), tail 9. */
struct calibration cal = {{1, 2, 3}, -4, {-10, 10}, 0.5f, 1, 5, 9};
union word w;
uint8_t table[4] = {1, 2, 3, 4};
uint16_t samples[40];
struct limits pairs[2];
const uint8_t flash_table[8] IN_FLASH = {8, 7, 6, 5, 4, 3, 2, 1};
/* file_static has internal linkage, and tick's count is a function-local static: both are globals
   with no external name. */
static uint16_t file_static = 7;
#ifdef __AVR__
/* Exists only in AVR builds, where it is placed in the .eeprom section. */
uint16_t ee_value __attribute__((section(".eeprom"))) = 5;
#endif

uint16_t tick(void);
uint16_t tick(void) {
    static uint16_t count;
    return ++count + file_static;
}
