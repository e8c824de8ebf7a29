#pragma once
// The byte a panel's bit controls make up, and setting them all from one byte. Only the
// panel's direct children that are bit controls count, in child order; labels and anything
// else the panel holds are skipped.
#include <cstdint>

class QWidget;

namespace flashet::gui {

// 0xFF AND the GetValue of every bit control: bits no control owns read 1.
uint8_t PanelBitValue(const QWidget& panel);
// SetValue(value) on every bit control, in child order.
void SetPanelBits(QWidget& panel, uint8_t value);
// How many bit controls the panel holds.
int PanelBitControlCount(const QWidget& panel);

}  // namespace flashet::gui
