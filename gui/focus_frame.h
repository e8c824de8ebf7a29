#pragma once
// A plainly visible frame around whichever control of one window has the keyboard focus. On
// the window's blue panels Qt's own focus cues (a pale fill behind a check box, a faint
// outline on a grey button, nothing at all on the log) cannot be seen, so one frame, drawn
// over the window in kFocusFrameColour, follows the focus wherever it goes: through Tab, a
// click, a panel rebuilt for another device, a scrolled fuse panel. It lets every click
// through and is clipped to what is visible of the control.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace flashet::gui {

class FocusFrame : public QWidget {
  Q_OBJECT

 public:
  // The frame is `window`'s child ("FocusFrame") and follows focus changes inside `window`.
  explicit FocusFrame(QWidget& window);

  // The control framed now; null while the focus is outside the window.
  QWidget* framed() const { return framed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Follow(QWidget* control);
  void Place();
  void Unwatch();

  QPointer<QWidget> framed_;
  // The control and its ancestors up to the window: any of them moving moves the control.
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace flashet::gui
