#include "core/integer_text.h"

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace flashet {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

// Hexadecimal after "$", "0x", "0X", "x" or "X"; the rest of the text must be the digits.
int ConsumeBasePrefix(std::string_view& rest) {
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    rest.remove_prefix(1);
    return 16;
  }
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    rest.remove_prefix(2);
    return 16;
  }
  return 10;
}

}  // namespace

std::optional<int32_t> TryParseIntegerText(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  bool negative = false;
  if (rest.starts_with('+') || rest.starts_with('-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const int base = ConsumeBasePrefix(rest);
  if (rest.empty()) return std::nullopt;
  // The magnitude may reach 2^31 only for a negative value; stop as soon as it passes that.
  const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
  int64_t magnitude = 0;
  for (const char c : rest) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

int32_t ParseIntegerText(std::string_view text) {
  if (const std::optional<int32_t> value = TryParseIntegerText(text)) return *value;
  // The message is one line whatever the text holds.
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  throw Error("'" + shown + "' is not a valid integer value");
}

}  // namespace flashet
