#pragma once
// Every glow button of the window says what it does in a tooltip, with its shortcut where it
// has one ("Chip erase (F8)"): buttons whose caption is only "Write", "Read" or "..." name the
// memory or the bits they work on.
class QWidget;

namespace flashet::gui {

void GiveButtonsToolTips(QWidget& window);

}  // namespace flashet::gui
