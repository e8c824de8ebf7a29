#include "gui/button_tooltips.h"

#include <QAction>
#include <QKeySequence>
#include <QString>

#include "gui/glow_button.h"

namespace flashet::gui {
namespace {

QString ToolTipOf(const GlowButton& button) {
  QString text = button.toolTip().isEmpty() ? button.text() : button.toolTip();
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
