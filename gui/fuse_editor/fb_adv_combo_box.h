#pragma once
// A fuse or lock bit field chosen from a list: item i stands for the code Values[i], the field's
// bits at their place in the byte. GetValue gives the byte with every bit outside Mask at 1;
// SetValue selects the first item whose code equals the byte's bits under Mask. A byte no code
// matches selects item 0 and shows "Value 0xNN for fuse bit NAME is invalid!" through the
// dialogs. Both the user's choice and SetValue run the change handler once. The wheel changes
// the choice only once the list has the focus; otherwise it scrolls whatever holds the list.
#include <QComboBox>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/dialogs.h"

namespace flashet::gui {

class TFBAdvComboBox : public QComboBox {
  Q_OBJECT

 public:
  // `dialogs` shows the invalid-value box and must outlive the control.
  explicit TFBAdvComboBox(Dialogs& dialogs, QWidget* parent = nullptr);

  void SetBitName(const QString& name) { BitName = name; }
  void SetMask(uint8_t mask) { Mask = mask; }
  // Called once per item, right after the item's text was added.
  void AddValue(uint8_t code) { Values.push_back(code); }
  // With no item selected (a list without options) the field owns nothing: 0xFF.
  uint8_t GetValue() const;
  void SetValue(uint8_t value);

  void SetChangeHandler(std::function<void()> handler) { change_handler_ = std::move(handler); }

  std::vector<uint8_t> Values;
  uint8_t Mask = 0;
  QString BitName;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  void RunChangeHandler();

  Dialogs& dialogs_;
  std::function<void()> change_handler_;
};

}  // namespace flashet::gui
