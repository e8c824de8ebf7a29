/*
 * Converts serial numbers between hexadecimal text and 32-bit values, and bounds them by width and
 * memory size. In the text and the limit, a width other than 2 counts as 4 bytes.
 */
#include "core/production/serial_number.h"

#include <cstdio>

#include "platform/hex_text.h"

namespace flashet {
namespace {

int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<uint32_t> ParseHexDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char digit : text) {
    const int digit_value = HexDigitValue(digit);
    if (digit_value < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit_value);
    // Checked after each digit, so the 64-bit value cannot wrap: "100000000" is refused at its
    // ninth digit, while extra leading zeros pass.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::string SerialNumberText(uint32_t number, int width) {
  return HexText(number, width == 2 ? 4 : 8);
}

uint32_t SerialNumberLimit(int width) { return width == 2 ? 0xFFFFU : 0xFFFFFFFFU; }

// With 1024 bytes and width 4, address 1019 passes (1023 < 1024) and 1020 does not.
bool SerialNumberFits(uint32_t address, int width, int64_t memory_size) {
  // 64-bit sums: an address near 4 GiB must not wrap around into range.
  return static_cast<int64_t>(address) + width < memory_size;
}

}  // namespace flashet
