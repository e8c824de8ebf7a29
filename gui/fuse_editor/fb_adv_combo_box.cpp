#include "gui/fuse_editor/fb_adv_combo_box.h"

#include <QWheelEvent>

#include "gui/fuse_editor/hex_text.h"

namespace flashet::gui {

TFBAdvComboBox::TFBAdvComboBox(Dialogs& dialogs, QWidget* parent)
    : QComboBox(parent), dialogs_(dialogs) {
  setEditable(false);
  // Wheeling through the fuse panels must never pass a fuse choice on the way by.
  setFocusPolicy(Qt::StrongFocus);
  // `activated` comes from the user only (mouse, keys, wheel); SetValue runs the handler itself,
  // so a programmatic selection never runs it twice.
  connect(this, &QComboBox::activated, this, &TFBAdvComboBox::RunChangeHandler);
}

uint8_t TFBAdvComboBox::GetValue() const {
  const int index = currentIndex();
  if (index < 0 || static_cast<size_t>(index) >= Values.size()) return 0xFF;
  return static_cast<uint8_t>(Values[static_cast<size_t>(index)] | static_cast<uint8_t>(~Mask));
}

void TFBAdvComboBox::SetValue(uint8_t value) {
  const auto code = static_cast<uint8_t>(value & Mask);
  for (size_t i = 0; i < Values.size(); ++i) {
    if (Values[i] == code) {
      setCurrentIndex(static_cast<int>(i));
      RunChangeHandler();
      return;
    }
  }
  setCurrentIndex(0);
  dialogs_.ShowMessage(window(), MessageIcon::kWarning,
                       "Value 0x" + HexByte(code) + " for fuse bit " + BitName + " is invalid!");
  RunChangeHandler();
}

void TFBAdvComboBox::wheelEvent(QWheelEvent* event) {
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  QComboBox::wheelEvent(event);
}

void TFBAdvComboBox::RunChangeHandler() {
  if (change_handler_) change_handler_();
}

}  // namespace flashet::gui
