#pragma once
// Numbers as upper-case hexadecimal text, the one way every message, trace and file of the
// project writes them.
#include <cstdint>
#include <string>

namespace flashet {

// At least `min_digits` digits, zero-padded; a negative value gets a leading '-'.
std::string HexText(int64_t value, int min_digits = 1);
// Exactly two digits.
std::string HexByte(uint8_t value);

}  // namespace flashet
