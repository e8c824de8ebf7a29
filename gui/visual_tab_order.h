#pragma once
// Tab walks the window as it is read: the device list, "Identify microcontroller", the fuse
// fields top to bottom (low, high, extended), the fuse buttons and byte edits; then the right
// column top to bottom: flash, EEPROM, the lock fields with their buttons and edit, the serial
// number, the other functions; the log last. The window hands its controls in that order. The
// fuse and lock fields are built anew for each device, so the order is laid again whenever their
// panels gain a control (after the events already queued, once per rebuild).
#include <vector>

class QWidget;

namespace flashet::gui {

// One place in the reading order: a control, or a panel whose own controls that take Tab (its
// fields) go in top to bottom, left to right.
struct TabStop {
  QWidget* widget = nullptr;
  bool fields_inside = false;
};

// Lays `stops` as the Tab order now, and again whenever a field panel among them gains a
// control. The widgets must be `window`'s own.
void InstallVisualTabOrder(QWidget& window, std::vector<TabStop> stops);

}  // namespace flashet::gui
