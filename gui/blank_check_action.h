#pragma once
// "Blank check (Ctrl+B)": reads flash and EEPROM behind the progress window and logs, per
// memory, whether it holds only 0xFF or its first other byte (core/blank_check.h). Offered in
// the context menu of the Other functions panel and by its shortcut, so no control of the
// window moves. Like the glow buttons it is off while an operation runs; it runs at the ISP
// clock chosen in CBFreq.
class QWidget;

namespace flashet::gui {

class TForm1;

// Adds the action (object name "ActBlankCheck") to the window and the panel's context menu.
void InstallBlankCheck(TForm1& window, QWidget& other_functions_panel);

}  // namespace flashet::gui
