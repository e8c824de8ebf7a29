#pragma once
// A grey push button with white text. A button bound to an action runs the action when
// clicked and follows its enabled state, so disabling the action disables both the button
// and the action's shortcut.
#include <QPushButton>

class QAction;

namespace flashet::gui {

class GlowButton : public QPushButton {
  Q_OBJECT

 public:
  GlowButton(const QString& object_name, const QString& text, QWidget* parent);

  void BindAction(QAction* action);
  QAction* boundAction() const { return action_; }

 private:
  QAction* action_ = nullptr;
};

}  // namespace flashet::gui
