// An ATtiny841 program for the end-to-end tests: a table in flash large enough to span dozens of
// its 16-byte pages and end part-way through one, summed onto PORTB with a step from EEPROM.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define B4(n) ((n) & 0xFF), (((n) + 37) & 0xFF), (((n) + 74) & 0xFF), (((n) + 111) & 0xFF)
#define B16(n) B4(n), B4((n) + 3), B4((n) + 5), B4((n) + 7)
#define B64(n) B16(n), B16((n) + 11), B16((n) + 13), B16((n) + 17)
#define B256(n) B64(n), B64((n) + 19), B64((n) + 23), B64((n) + 29)

static const uint8_t table[] PROGMEM = {B256(1), B256(2), B64(3), 5, 6, 7};
uint8_t step_in_eeprom[5] EEMEM = {3, 1, 4, 1, 5};

int main(void) {
  const uint8_t step = eeprom_read_byte(&step_in_eeprom[0]);
  DDRB = 0xFF;
  for (;;) {
    uint8_t sum = 0;
    for (uint16_t i = 0; i < sizeof table; i += step) sum += pgm_read_byte(&table[i]);
    PORTB = sum;
  }
}
