#pragma once
// A byte as the editor writes it everywhere: two upper-case hexadecimal digits.
#include <QString>
#include <cstdint>

#include "platform/hex_text.h"

namespace flashet::gui {

inline QString HexByte(uint8_t value) {
  return QString::fromStdString(flashet::HexByte(value));
}

}  // namespace flashet::gui
