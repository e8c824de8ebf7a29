#include "gui/fuse_editor/error_box_text.h"

#include "core/chip_identity.h"

namespace flashet::gui {

QString ErrorBoxText(const std::exception& error) {
  QString text = QString::fromUtf8(error.what());
  // The selected device is a stale choice far more often than the chip is a wrong one: the
  // window's own way to follow the socket is one key away.
  if (dynamic_cast<const WrongChipError*>(&error) != nullptr) {
    text += " Press Identify (F5) to select the chip in the socket.";
  }
  return text;
}

}  // namespace flashet::gui
