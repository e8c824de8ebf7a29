/*
 * Holds the colours of the glow buttons and of the labels, check boxes and radio buttons on
 * caption panels.
 */
#include "gui/window_style.h"

namespace flashet::gui {

QString WindowStyleSheet() {
  // Qt selectors write "::" as "--", so renaming a class or its namespace silently drops its
  // rules. The pressed rule follows hover because a pressed button usually matches both and the
  // later rule wins. Stops 0.5 and 0.51 make a sharp edge across the middle.
  return QStringLiteral(
      "flashet--gui--GlowButton {"
      "  color: white; border: 1px solid #3c3c3c; border-radius: 3px; padding: 0px 4px;"
      "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9a9a9a, stop:0.5 #7a7a7a,"
      "                              stop:0.51 #6a6a6a, stop:1 #585858); }"
      "flashet--gui--GlowButton:hover {"
      "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #b0b0b0, stop:0.5 #8e8e8e,"
      "                              stop:0.51 #7c7c7c, stop:1 #686868); }"
      "flashet--gui--GlowButton:pressed { background: #4a4a4a; }"
      "flashet--gui--GlowButton:disabled { color: #b8b8b8; background: #808080; }"
      "flashet--gui--CaptionPanel QLabel, flashet--gui--CaptionPanel QCheckBox,"
      "flashet--gui--CaptionPanel QRadioButton { color: white; background: transparent; }"
      "flashet--gui--CaptionPanel QCheckBox:disabled, flashet--gui--CaptionPanel QLabel:disabled"
      "  { color: #a8c8e8; }");
}

}  // namespace flashet::gui
