#pragma once
// Hexadecimal digits as Intel HEX files carry them: reading accepts either case (the writer's
// upper-case digits live with the writer, hex_saver.cpp). Internal to the image.
#include <array>
#include <cstdint>
#include <string>

namespace flashet::hex {

// Value of each character as a hexadecimal digit, -1 for every other character.
extern const std::array<int8_t, 256> kDigitValue;

inline int DigitValue(char c) { return kDigitValue[static_cast<unsigned char>(c)]; }

// The byte written by the two digits at text[0] and text[1]; -1 when either is not a digit.
inline int PairValue(const char* text) {
  const int high = DigitValue(text[0]);
  const int low = DigitValue(text[1]);
  return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

}  // namespace flashet::hex
