#pragma once
// What every front end agrees on about a serial number: its text (bare hexadecimal digits, as
// "-n", the window's edit and the account's counter hold it), the largest value its width
// holds, and where it fits in a memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace flashet {

// Bare hexadecimal digits (either case; no prefix, sign or blanks) whose value fits 32 bits;
// nothing for anything else, the empty text included.
std::optional<uint32_t> ParseHexDigits(std::string_view text);

// `number` as upper-case hexadecimal digits with leading zeros: 4 for a 2-byte number, else 8.
std::string SerialNumberText(uint32_t number, int width = 4);

// The largest number `width` bytes hold: 0xFFFF for 2, 0xFFFFFFFF for 4.
uint32_t SerialNumberLimit(int width);

// Whether `width` bytes at `address` end before the last byte of a memory of `memory_size`
// bytes: the image places a number only below that bound, so a number reaching the last byte
// would silently not be written.
bool SerialNumberFits(uint32_t address, int width, int64_t memory_size);

}  // namespace flashet
