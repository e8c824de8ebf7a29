#include "gui/button_tooltips.h"

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <map>

#include "gui/glow_button.h"

namespace flashet::gui {
namespace {

// What a button does where its caption alone does not say it.
const std::map<QString, QString>& Purposes() {
  static const std::map<QString, QString> purposes = {
      {"BtnSelectFlashFile", "Choose the file to write into flash"},
      {"BtnWriteFlash", "Write the file into flash"},
      {"BtnVerifyFlash", "Compare flash with the file"},
      {"btnReadFlash", "Read flash into a new file"},
      {"BtnSelectEEPROMFile", "Choose the file to write into EEPROM"},
      {"BtnWriteEEPROM", "Write the file into EEPROM"},
      {"BtnVerifyEEPROM", "Compare EEPROM with the file"},
      {"BtnReadEEPROM", "Read EEPROM into a new file"},
      {"AdvGlowButton1", "Write the fuse bits"},
      {"AdvGlowButton2", "Verify the fuse bits"},
      {"AdvGlowButton3", "Read the fuse bits"},
      {"AdvGlowButton9", "Write the lock bits"},
      {"AdvGlowButton10", "Verify the lock bits"},
      {"AdvGlowButton11", "Read the lock bits"},
      {"AdvGlowButton6", "Read the programmer's firmware version"},
  };
  return purposes;
}

QString ToolTipOf(const GlowButton& button) {
  const auto purpose = Purposes().find(button.objectName());
  QString text = purpose != Purposes().end() ? purpose->second : button.text();
  const QAction* action = button.boundAction();
  if (action == nullptr || action->shortcut().isEmpty()) return text;
  const QString keys = action->shortcut().toString(QKeySequence::NativeText);
  // Captions such as "Chip erase (F8)" carry their shortcut already.
  if (!text.contains("(" + keys + ")")) text += " (" + keys + ")";
  return text;
}

}  // namespace

void GiveButtonsToolTips(QWidget& window) {
  for (GlowButton* button : window.findChildren<GlowButton*>()) button->setToolTip(ToolTipOf(*button));
}

}  // namespace flashet::gui
