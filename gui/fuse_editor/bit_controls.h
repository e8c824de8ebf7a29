#pragma once
// The byte a panel's bit controls make up, and setting them all from one byte. Only the
// panel's direct children that are bit controls count, in child order; labels and anything
// else the panel holds are skipped.
//
// A protected field is one the device data marks as not changeable (SPIEN, RSTDISBL, DWEN):
// changing it by accident can lock a chip out of ISP programming for good. Only the chip's own
// truth (a read) may set it; every other byte that reaches the panel leaves it as it stands.
#include <QStringList>
#include <cstdint>

class QWidget;

namespace flashet::gui {

// 0xFF AND the GetValue of every bit control: bits no control owns read 1.
uint8_t PanelBitValue(const QWidget& panel);
// SetValue(value) on every bit control, in child order, protected ones included: for what
// the chip itself holds.
void SetPanelBits(QWidget& panel, uint8_t value);
// The same for a byte from anywhere else (a byte edit, a project): a protected control whose
// state `value` would change keeps its state. Gives the names of the fields kept so.
QStringList SetPanelBitsKeepingProtected(QWidget& panel, uint8_t value);
// Marks a bit control as a protected field.
void MarkProtectedField(QWidget& control);
bool IsProtectedField(const QWidget& control);
// How many bit controls the panel holds.
int PanelBitControlCount(const QWidget& panel);

}  // namespace flashet::gui
