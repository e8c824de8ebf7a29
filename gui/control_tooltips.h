#pragma once
// The tooltips of the window's controls that are not buttons: check boxes, the serial-number
// fields, the ISP frequency, the file edits, the device list, the lock edit and the log. Each
// says what the control does rather than repeat its caption. One table, by the controls'
// names, so a control added to the window is added here too (a test walks every control that
// takes the focus and asks for its tooltip).
class QWidget;

namespace flashet::gui {

// Gives every control of the table found below `window` its tooltip.
void GiveControlsToolTips(QWidget& window);

}  // namespace flashet::gui
