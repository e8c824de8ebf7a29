#include <cstdio>
#include <string>

#include "platform/com/com_abi.h"
#include "platform/error.h"

namespace flashet::com {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at `position`, then expects `separator` (0: none).
std::uint64_t ReadField(std::string_view text, std::size_t& position, std::size_t digits,
                        char separator) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = position < text.size() ? HexDigit(text[position]) : -1;
    if (digit < 0) throw Error("Not a class or interface identifier: " + std::string(text));
    value = (value << 4) | static_cast<std::uint64_t>(digit);
    ++position;
  }
  if (separator != 0) {
    if (position >= text.size() || text[position] != separator) {
      throw Error("Not a class or interface identifier: " + std::string(text));
    }
    ++position;
  }
  return value;
}

}  // namespace

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

GUID ParseGuid(std::string_view text) {
  std::size_t position = 0;
  ReadField(text, position, 0, '{');
  GUID guid{};
  guid.data1 = static_cast<std::uint32_t>(ReadField(text, position, 8, '-'));
  guid.data2 = static_cast<std::uint16_t>(ReadField(text, position, 4, '-'));
  guid.data3 = static_cast<std::uint16_t>(ReadField(text, position, 4, '-'));
  guid.data4[0] = static_cast<std::uint8_t>(ReadField(text, position, 2, 0));
  guid.data4[1] = static_cast<std::uint8_t>(ReadField(text, position, 2, '-'));
  for (std::size_t i = 2; i < 8; ++i) {
    guid.data4[i] = static_cast<std::uint8_t>(ReadField(text, position, 2, i == 7 ? '}' : 0));
  }
  if (position != text.size()) {
    throw Error("Not a class or interface identifier: " + std::string(text));
  }
  return guid;
}

std::string FormatGuid(const GUID& guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.data1), static_cast<unsigned>(guid.data2),
                static_cast<unsigned>(guid.data3), static_cast<unsigned>(guid.data4[0]),
                static_cast<unsigned>(guid.data4[1]), static_cast<unsigned>(guid.data4[2]),
                static_cast<unsigned>(guid.data4[3]), static_cast<unsigned>(guid.data4[4]),
                static_cast<unsigned>(guid.data4[5]), static_cast<unsigned>(guid.data4[6]),
                static_cast<unsigned>(guid.data4[7]));
  return text;
}

}  // namespace flashet::com
