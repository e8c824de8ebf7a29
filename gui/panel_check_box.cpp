/*
 * Both controls keep Qt's behaviour and replace only the painting: paintEvent fills a style option
 * from the widget's state, and PaintPlain gives it the application's palette before the
 * application's style draws it.
 */
#include "gui/panel_check_box.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "gui/window_style.h"

namespace flashet::gui {
namespace {

void PaintPlain(QAbstractButton& button, QStyleOptionButton& option, QStyle::ControlElement element) {
  option.palette = QApplication::palette(&button);
  option.palette.setCurrentColorGroup(button.isEnabled() ? QPalette::Active : QPalette::Disabled);
  const QColor caption = button.isEnabled() ? kPanelCaption : kPanelCaptionDisabled;
  // The caption colour goes into three colour groups and both text roles, so it holds whichever of
  // them the style reads.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    option.palette.setColor(group, QPalette::WindowText, caption);
    option.palette.setColor(group, QPalette::ButtonText, caption);
  }
  // A painter opened on the widget starts with the widget's font, which is how the caption keeps
  // it.
  QPainter painter(&button);
  QApplication::style()->drawControl(element, &option, &painter, &button);
}

}  // namespace

PanelCheckBox::PanelCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void PanelCheckBox::paintEvent(QPaintEvent*) {
  QStyleOptionButton option;
  initStyleOption(&option);
  PaintPlain(*this, option, QStyle::CE_CheckBox);
}

PanelRadioButton::PanelRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {}

void PanelRadioButton::paintEvent(QPaintEvent*) {
  QStyleOptionButton option;
  initStyleOption(&option);
  PaintPlain(*this, option, QStyle::CE_RadioButton);
}

}  // namespace flashet::gui
