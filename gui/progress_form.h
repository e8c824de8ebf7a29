#pragma once
// TProgressForm: the small frameless window a long transfer shows over the window it runs
// for. It holds the operation's one-line text (HTMLabel1), the progress bar the core's
// transfer fills (PBar, through flashet::ProgressBar) and "Cancel" (AdvGlowButton1, also the
// Esc key), which only sets the caller's cancel byte to 1; the transfer sees it at its next
// check.
//
// ProgressWindowScope is how every caller uses it: for its lifetime the progress window is
// shown centred over `owner` (over the screen when there is none) with `owner`'s window as its
// transient parent, so it cannot fall behind it; `owner` is disabled, and the
// transfer hooks (message pump, cancel byte, progress bar) are at hand. Leaving the scope, by
// any way, frees the progress window, enables `owner` again and brings it to the front.
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>

#include "core/hooks.h"

class QLabel;
class QProgressBar;

namespace flashet::gui {

class GlowButton;

class TProgressForm : public QWidget, public ProgressBar {
  Q_OBJECT

 public:
  static constexpr int kWidth = 361;
  static constexpr int kHeight = 162;

  // `cancel_flag` must outlive the form. The form has no parent: it is a window of its own.
  explicit TProgressForm(uint8_t* cancel_flag);

  void SetText(const QString& text);
  QString Text() const;

  void SetMaximum(int maximum) override;
  // Kept until ShowPosition: a bar that repaints on every block would slow the transfer.
  void SetPosition(int position) override;
  void ShowPosition();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void AdvGlowButton1Click();

  uint8_t* cancel_flag_;
  int position_ = 0;
  QLabel* label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  GlowButton* cancel_ = nullptr;
};

class ProgressWindowScope {
 public:
  ProgressWindowScope(QWidget* owner, uint8_t* cancel_flag);
  ~ProgressWindowScope();
  ProgressWindowScope(const ProgressWindowScope&) = delete;
  ProgressWindowScope& operator=(const ProgressWindowScope&) = delete;

  TProgressForm& form() { return *form_; }
  // The operation's text; the next pump shows it at once.
  void SetText(const QString& text);
  // The hooks a transfer takes: the Qt event pump, the cancel byte and the progress bar, with
  // the transfer owning its link.
  TransferHooks Hooks();

 private:
  // Processes the window's events at most once per interval: often enough for the progress
  // bar and the Cancel button, rarely enough that the transfer never waits for the screen.
  class EventPump : public MessagePump {
   public:
    explicit EventPump(TProgressForm& form) : form_(form) {}
    void ProcessMessages() override;
    void PumpNextCall() { pumped_ = false; }

   private:
    TProgressForm& form_;
    bool pumped_ = false;
    std::chrono::steady_clock::time_point last_pump_;
  };

  QPointer<QWidget> owner_;
  uint8_t* cancel_flag_;
  std::unique_ptr<TProgressForm> form_;
  EventPump pump_;
};

}  // namespace flashet::gui
