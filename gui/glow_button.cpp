/*
 * Binding copies the action's enabled state at once, because enabledChanged reports only later
 * changes; two connections then carry clicks to the action and state changes to the button.
 */
#include "gui/glow_button.h"

#include <QAction>

namespace flashet::gui {

GlowButton::GlowButton(const QString& object_name, const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
  setObjectName(object_name);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void GlowButton::BindAction(QAction* action) {
  action_ = action;
  setEnabled(action->isEnabled());
  connect(this, &QPushButton::clicked, action, &QAction::trigger);
  connect(action, &QAction::enabledChanged, this, &QWidget::setEnabled);
}

}  // namespace flashet::gui
