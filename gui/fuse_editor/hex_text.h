#pragma once
// A byte as the editor writes it everywhere: two upper-case hexadecimal digits.
#include <QString>
#include <cstdint>

namespace flashet::gui {

inline QString HexByte(uint8_t value) {
  return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

}  // namespace flashet::gui
