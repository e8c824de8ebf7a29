// A small ATmega328P program for the end-to-end tests: blinks PB5 through a pattern table in
// flash and keeps its settings in EEPROM, so both memories get real toolchain output.
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define STEP(n) (uint8_t)(((n) * 29u + 7u) ^ ((n) >> 3))
#define STEPS8(n) STEP(n), STEP((n) + 1), STEP((n) + 2), STEP((n) + 3), \
                  STEP((n) + 4), STEP((n) + 5), STEP((n) + 6), STEP((n) + 7)
#define STEPS64(n) STEPS8(n), STEPS8((n) + 8), STEPS8((n) + 16), STEPS8((n) + 24), \
                   STEPS8((n) + 32), STEPS8((n) + 40), STEPS8((n) + 48), STEPS8((n) + 56)
#define STEPS512(n) STEPS64(n), STEPS64((n) + 64), STEPS64((n) + 128), STEPS64((n) + 192), \
                    STEPS64((n) + 256), STEPS64((n) + 320), STEPS64((n) + 384), STEPS64((n) + 448)

static const uint8_t pattern[2048] PROGMEM = {STEPS512(0), STEPS512(512), STEPS512(1024),
                                              STEPS512(1536)};

struct Settings {
  uint16_t period_ms;
  uint8_t brightness;
  char name[13];
};
struct Settings settings_in_eeprom EEMEM = {500, 200, "flashet-demo"};

static void pause(uint16_t loops) {
  for (volatile uint16_t count = 0; count < loops; ++count) {
  }
}

int main(void) {
  struct Settings settings;
  eeprom_read_block(&settings, &settings_in_eeprom, sizeof settings);
  DDRB = _BV(PB5);
  for (uint16_t step = 0;; step = (uint16_t)((step + 1) % sizeof pattern)) {
    if (pgm_read_byte(&pattern[step]) & 1) PORTB ^= _BV(PB5);
    pause(settings.period_ms);
  }
}
