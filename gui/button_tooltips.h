#pragma once
// Every glow button of the window says what it does in a tooltip, with its shortcut where it
// has one ("Chip erase (F8)"). A button whose caption alone does not say it ("Write", "Read",
// "...") is given its purpose as tooltip where it is made; the others say their caption.
class QWidget;

namespace flashet::gui {

// Completes the tooltips of every glow button below `window`, once they are all made.
void GiveButtonsToolTips(QWidget& window);

}  // namespace flashet::gui
