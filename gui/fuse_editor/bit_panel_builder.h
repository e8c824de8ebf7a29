#pragma once
// Fills one panel with a label and a control per bit field of the current device: a
// TFBAdvComboBox for a COMBO field, a TFBHTMLCheckBox for a CHECK field, each at its default.
// Rows are 22 pixels apart from `first_row_top`; labels stand at the left, controls at 105.
// Errors of the definitions (an unknown control type, a default that matches no option) are
// raised after the fields before them were built; the failing field gets neither label nor
// control.
#include <functional>

class QWidget;

namespace flashet::gui {

class Dialogs;

// Top of the first label in a fuse panel, and in the lock panel (below its caption bar).
inline constexpr int kFuseFirstRowTop = 7;
inline constexpr int kLockFirstRowTop = 30;
inline constexpr int kRowHeight = 22;

// `handler` is the byte's refresh handler: each list change and each check-box click runs it.
// `dialogs` shows the lists' invalid-value boxes and must outlive the panel's controls.
void BuildFuseFields(int fuse_byte, QWidget& panel, Dialogs& dialogs,
                     const std::function<void()>& handler);
void BuildLockFields(QWidget& panel, Dialogs& dialogs, const std::function<void()>& handler);

// Removes every label and control the builder placed on `panel`, last first. Other children
// of the panel stay.
void ClearBitPanel(QWidget& panel);

}  // namespace flashet::gui
