#pragma once
// Integer text, as every number in devices.xml, project files and the fuse editor is written:
// optional blanks, an optional sign, then decimal digits, or hexadecimal digits after "$",
// "0x", "0X", "x" or "X"; the value must fit a signed 32-bit integer.
#include <cstdint>
#include <optional>
#include <string_view>

namespace flashet {

// Throws Error("'<text>' is not a valid integer value") for anything else.
int32_t ParseIntegerText(std::string_view text);
std::optional<int32_t> TryParseIntegerText(std::string_view text);

}  // namespace flashet
