/*
 * Maps one mask of active-low bits to a check box and back, running the same handler after a click
 * and after SetValue.
 */
#include "gui/fuse_editor/fb_html_check_box.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace flashet::gui {

TFBHTMLCheckBox::TFBHTMLCheckBox(QWidget* parent) : QCheckBox(parent) {
  // `clicked` comes from the user only; SetValue runs the handler itself.
  connect(this, &QCheckBox::clicked, this, &TFBHTMLCheckBox::RunClickHandler);
}

uint8_t TFBHTMLCheckBox::GetValue() const {
  // With Mask 0x20, checked gives 0xDF and unchecked 0xFF.
  return isChecked() ? static_cast<uint8_t>(~Mask) : uint8_t{0xFF};
}

void TFBHTMLCheckBox::SetValue(uint8_t value) {
  setChecked((value & Mask) == 0);
  RunClickHandler();
}

void TFBHTMLCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.palette = QApplication::palette(this);
  // The application palette comes with its own current group, so a disabled box would otherwise be
  // drawn as active.
  option.palette.setCurrentColorGroup(isEnabled() ? QPalette::Active : QPalette::Disabled);
  QApplication::style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
}

void TFBHTMLCheckBox::RunClickHandler() {
  if (click_handler_) click_handler_();
}

}  // namespace flashet::gui
