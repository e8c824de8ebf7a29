// An ATmega328P program that carries its fuses, lock bits and signature the way avr-libc lets a
// build declare them: sections .fuse, .lock and .signature at 0x820000, 0x830000 and 0x840000,
// just past the EEPROM space, beside an EEMEM table. Its flash and EEPROM must come out exactly as
// in avr-objcopy's HEX files; none of the three sections is memory contents.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/signature.h>
#include <stdint.h>

FUSES = {
    .low = 0xE2,  // the internal 8 MHz oscillator, not divided
    .high = HFUSE_DEFAULT,
    .extended = 0xFD,
};

LOCKBITS = LB_MODE_1 & BLB1_MODE_2;

uint8_t settings[8] EEMEM = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

int main(void) {
  DDRB = _BV(PB5);
  for (;;) {
    if (eeprom_read_byte(&settings[7]) & 1) PORTB ^= _BV(PB5);
  }
}
