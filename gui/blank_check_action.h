#pragma once
// "Blank check (Ctrl+B)": reads flash and EEPROM behind the progress window and logs, per
// memory, whether it holds only 0xFF or its first other byte (core/blank_check.h). Offered in
// the context menu of the Other functions panel and by its shortcut, so no control of the
// window moves. Like every action of the window it follows the busy state, so it is off while
// an operation runs; it runs at the ISP clock chosen in CBFreq and holds the busy state itself.
class QWidget;

namespace flashet::gui {

class MemoryPanelsHost;

// Adds the action (object name "ActBlankCheck") to `window` and the panel's context menu; the
// progress window and error boxes show over `window`. Both must outlive the action's use.
void InstallBlankCheck(QWidget& window, MemoryPanelsHost& host, QWidget& other_functions_panel);

}  // namespace flashet::gui
