#pragma once
// The window's busy state as a guard: the constructor disables every glow button and the
// actions bound to them, the destructor enables them again on every way out of an operation.
namespace flashet::gui {

class TForm1;

class ButtonsBusyGuard {
 public:
  explicit ButtonsBusyGuard(TForm1& window);
  ~ButtonsBusyGuard();
  ButtonsBusyGuard(const ButtonsBusyGuard&) = delete;
  ButtonsBusyGuard& operator=(const ButtonsBusyGuard&) = delete;

 private:
  TForm1& window_;
};

}  // namespace flashet::gui
