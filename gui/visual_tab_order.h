#pragma once
// Tab walks the window as it is read: the device list, "Identify microcontroller", the fuse
// fields top to bottom (low, high, extended), the fuse buttons and byte edits; then the right
// column top to bottom: flash, EEPROM, the lock fields with their buttons and edit, the serial
// number, the other functions; the log last. The fuse and lock fields are built anew for each
// device, so the order is laid again whenever their panels gain a control (after the events
// already queued, once per rebuild).
class QWidget;

namespace flashet::gui {

void InstallVisualTabOrder(QWidget& window);
// Lays the order now.
void SetVisualTabOrder(QWidget& window);

}  // namespace flashet::gui
