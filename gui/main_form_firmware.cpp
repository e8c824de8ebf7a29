// TForm1's "Firmware version" button: the programmer's firmware in a box.
#include "gui/main_form.h"

#include "core/link.h"

namespace flashet::gui {

void TForm1::AdvGlowButton6Click() {
  uint8_t major = 0;
  uint8_t minor = 0;
  if (ReadFirmwareVersion(major, minor)) {
    dialogs_->ShowMessage(this, MessageIcon::kInformation,
                          QString("Firmware version %1.%2.").arg(major).arg(minor));
  } else {
    dialogs_->ShowMessage(this, MessageIcon::kError, "Firmware version rading failed!");
  }
}

}  // namespace flashet::gui
