#pragma once
// A fuse or lock bit switch: checked means every bit of Mask is programmed (0). GetValue gives
// NOT Mask when checked and 0xFF when not; SetValue checks the box exactly when all bits under
// Mask are 0 (a byte with only some of them 0 leaves it unchecked). Both the user's click and
// SetValue run the click handler once.
#include <QCheckBox>
#include <cstdint>
#include <functional>

namespace flashet::gui {

class TFBHTMLCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit TFBHTMLCheckBox(QWidget* parent = nullptr);

  void SetMask(uint8_t mask) { Mask = mask; }
  uint8_t GetValue() const;
  void SetValue(uint8_t value);

  void SetClickHandler(std::function<void()> handler) { click_handler_ = std::move(handler); }

  uint8_t Mask = 0;

 protected:
  // Drawn with the application's own style and palette: on the window's blue panels a style
  // sheet's transparent background would hide the box of an unchecked switch.
  void paintEvent(QPaintEvent* event) override;

 private:
  void RunClickHandler();

  std::function<void()> click_handler_;
};

}  // namespace flashet::gui
