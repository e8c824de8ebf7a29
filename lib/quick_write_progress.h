#pragma once
// The progress window of QuickWriteFlash: a text of step lines, a bar that the transfer moves and
// a Cancel button that sets the call's cancel byte, which the transfer reads between blocks. It
// also hands the transfer the message processing that keeps it responsive meanwhile.
#include <QWidget>
#include <cstdint>

#include "core/hooks.h"

class QLabel;
class QProgressBar;

namespace flashet::lib {

class QuickWriteProgressWindow : public QWidget, public ProgressBar, public MessagePump {
 public:
  // `cancel` is set to 1 by the Cancel button; it must outlive the window.
  explicit QuickWriteProgressWindow(uint8_t& cancel);

  void ClearText();
  void AddLine(const QString& line);
  // The hooks of one transfer through this window: pump, bar, cancel byte, OwnLink.
  TransferHooks Hooks();

  // ProgressBar
  void SetMaximum(int maximum) override;
  void SetPosition(int position) override;
  // MessagePump
  void ProcessMessages() override;

 private:
  uint8_t& cancel_;
  QLabel* text_;
  QProgressBar* bar_;
};

}  // namespace flashet::lib
