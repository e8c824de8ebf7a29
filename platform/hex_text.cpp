#include "platform/hex_text.h"

#include <array>
#include <charconv>
#include <cstddef>

namespace flashet {

std::string HexText(int64_t value, int min_digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const bool negative = value < 0;
  // Through unsigned arithmetic so that the most negative value has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::array<char, 16> reversed{};
  size_t length = 0;
  do {
    reversed[length++] = kDigits[magnitude & 0xFu];
    magnitude >>= 4;
  } while (magnitude != 0);
  const size_t padding =
      min_digits > static_cast<int>(length) ? static_cast<size_t>(min_digits) - length : 0;
  std::string digits(negative ? "-" : "");
  digits.append(padding, '0');
  while (length > 0) digits += reversed[--length];
  return digits;
}

std::string HexByte(uint8_t value) { return HexText(value, 2); }

std::optional<uint8_t> ParseHexByte(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  if (error != std::errc() || stop != end) return std::nullopt;
  return static_cast<uint8_t>(value);
}

}  // namespace flashet
