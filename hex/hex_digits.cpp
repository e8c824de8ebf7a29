#include "hex/hex_digits.h"

namespace flashet::hex {
namespace {

constexpr std::array<int8_t, 256> MakeDigitTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) table[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) table[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  return table;
}

}  // namespace

extern const std::array<int8_t, 256> kDigitValue = MakeDigitTable();

std::string UpperHex(int64_t value, int width) {
  const bool negative = value < 0;
  // Through unsigned arithmetic so that the most negative value has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::array<char, 16> reversed{};
  size_t length = 0;
  do {
    reversed[length++] = UpperDigit(static_cast<unsigned>(magnitude & 0xFu));
    magnitude >>= 4;
  } while (magnitude != 0);
  const size_t padding = width > static_cast<int>(length) ? static_cast<size_t>(width) - length : 0;
  std::string digits(negative ? "-" : "");
  digits.append(padding, '0');
  for (size_t i = length; i > 0; --i) digits.push_back(reversed[i - 1]);
  return digits;
}

}  // namespace flashet::hex
