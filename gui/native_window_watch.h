#pragma once
// What the X server says about one top-level window that Qt does not pass on: the window was
// destroyed from outside (a tool or a broken session took it away, `xdotool windowclose`), or a
// window manager asked it to close while a modal window blocks it (Qt drops that request
// silently). On other platforms than xcb nothing is ever reported.
//
// Installed for its lifetime as an application-wide native event filter; it never consumes an
// event, so Qt handles each one as before.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWidget;

namespace flashet::gui {

class NativeWindowWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // `window` is a top-level widget; its native window is looked up at each event, so the
  // watch may be made before the window is shown.
  explicit NativeWindowWatch(QWidget& window);
  ~NativeWindowWatch() override;
  NativeWindowWatch(const NativeWindowWatch&) = delete;
  NativeWindowWatch& operator=(const NativeWindowWatch&) = delete;

  bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

 signals:
  // The native window is gone; the widget still exists, but nothing it shows reaches a screen.
  void windowDestroyed();
  // A window manager's close request reached a window that a modal window blocks.
  void closeRequestedWhileBlocked();

 private:
  QPointer<QWidget> window_;
};

}  // namespace flashet::gui
