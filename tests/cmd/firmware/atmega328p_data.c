// An ATmega328P program whose flash image holds initialised data behind the code (.data, loaded
// from flash into RAM at start-up) and whose EEPROM holds an EEMEM table, so an ELF reader must
// place .data by its load address, not its RAM address, to match the toolchain's HEX output.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <stdint.h>

// Not const: lives in RAM, so its initial values travel in flash behind the code.
volatile uint8_t steps[40] = {3,  1,  4,  1,  5,  9,  2,  6,  5,  3,  5,  8,  9,  7,
                              9,  3,  2,  3,  8,  4,  6,  2,  6,  4,  3,  3,  8,  3,
                              2,  7,  9,  5,  0,  2,  8,  8,  4,  1,  9,  7};
volatile uint16_t period = 0x1234;

uint8_t calibration[24] EEMEM = {0xC0, 0xFF, 0xEE, 0x01, 0x02, 0x03, 0x04, 0x05,
                                 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                 0xA5, 0x5A, 0xA5, 0x5A, 0x00, 0x11, 0x22, 0x33};

int main(void) {
  uint8_t trim = eeprom_read_byte(&calibration[3]);
  DDRB = _BV(PB5);
  for (uint8_t index = 0;; index = (uint8_t)((index + 1) % sizeof steps)) {
    if ((steps[index] + trim) & 1) PORTB ^= _BV(PB5);
    for (volatile uint16_t count = 0; count < period; ++count) {
    }
  }
}
