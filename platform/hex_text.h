#pragma once
// Numbers as upper-case hexadecimal text, the one way every message, trace and file of the
// project writes them, and a byte as a user types one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace flashet {

// At least `min_digits` digits, zero-padded; a negative value gets a leading '-'.
std::string HexText(int64_t value, int min_digits = 1);
// Exactly two digits.
std::string HexByte(uint8_t value);

// One or two hexadecimal digits of either case, with or without "0x"/"0X"; nothing else (no
// blanks, no sign). Nothing for any other text.
std::optional<uint8_t> ParseHexByte(std::string_view text);

}  // namespace flashet
