// A tiny ATtiny85 program for the end-to-end tests: toggles PB0 with a delay from EEPROM.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <stdint.h>

uint8_t delay_in_eeprom EEMEM = 42;

int main(void) {
  const uint8_t delay = eeprom_read_byte(&delay_in_eeprom);
  DDRB = _BV(PB0);
  for (;;) {
    PORTB ^= _BV(PB0);
    for (volatile uint16_t count = 0; count < (uint16_t)(delay * 100u); ++count) {
    }
  }
}
