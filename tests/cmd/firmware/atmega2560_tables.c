// A large ATmega2560 image for the end-to-end tests: nine 16 KiB tables in flash put the
// program past 128 KiB, so reading and writing it runs the extended-address paths.
#include <avr/io.h>
#include <avr/pgmspace.h>
#include <stdint.h>

#define CELL(t, n) (uint8_t)(((n) * 37u + (t) * 101u + ((n) >> 8) * 11u) & 0xFFu)
#define ROW2(t, n) CELL(t, n), CELL(t, (n) + 1)
#define ROW4(t, n) ROW2(t, n), ROW2(t, (n) + 2)
#define ROW8(t, n) ROW4(t, n), ROW4(t, (n) + 4)
#define ROW16(t, n) ROW8(t, n), ROW8(t, (n) + 8)
#define ROW32(t, n) ROW16(t, n), ROW16(t, (n) + 16)
#define ROW64(t, n) ROW32(t, n), ROW32(t, (n) + 32)
#define ROW128(t, n) ROW64(t, n), ROW64(t, (n) + 64)
#define ROW256(t, n) ROW128(t, n), ROW128(t, (n) + 128)
#define ROW512(t, n) ROW256(t, n), ROW256(t, (n) + 256)
#define ROW1K(t, n) ROW512(t, n), ROW512(t, (n) + 512)
#define ROW2K(t, n) ROW1K(t, n), ROW1K(t, (n) + 1024)
#define ROW4K(t, n) ROW2K(t, n), ROW2K(t, (n) + 2048)
#define ROW8K(t, n) ROW4K(t, n), ROW4K(t, (n) + 4096)
#define ROW16K(t, n) ROW8K(t, n), ROW8K(t, (n) + 8192)
#define TABLE(t) const uint8_t table##t[16384] PROGMEM = {ROW16K(t, 0u)}

TABLE(0); TABLE(1); TABLE(2); TABLE(3); TABLE(4); TABLE(5); TABLE(6); TABLE(7); TABLE(8);

static volatile uint16_t index_in_use;
int main(void) {
  uint8_t sum = 0;
  sum += pgm_read_byte_far(pgm_get_far_address(table0) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table1) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table2) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table3) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table4) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table5) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table6) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table7) + index_in_use);
  sum += pgm_read_byte_far(pgm_get_far_address(table8) + index_in_use);
  DDRB = 0xFF;
  for (;;) PORTB = sum++;
}
