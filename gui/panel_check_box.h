#pragma once
// Check boxes and radio buttons for the window's blue panels. They are drawn with the
// application's own style and palette, not the window's style sheet: under the sheet the box
// of an unchecked choice takes the panel's colour and disappears. Their captions stay white
// (light blue when disabled) and keep the font the sheet gives them.
#include <QCheckBox>
#include <QRadioButton>

namespace flashet::gui {

class PanelCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit PanelCheckBox(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class PanelRadioButton : public QRadioButton {
  Q_OBJECT

 public:
  explicit PanelRadioButton(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace flashet::gui
