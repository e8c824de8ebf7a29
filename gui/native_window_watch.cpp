/*
 * Picks two kinds of raw X events for one widget's window out of the application's stream and
 * turns them into signals. The filter is on the application from constructor to destructor, and a
 * directly connected slot runs inside it, before Qt handles the event.
 */
#include "gui/native_window_watch.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>

namespace flashet::gui {
namespace {

// The server's reply codes carry a "sent by another client" flag in their top bit.
constexpr uint8_t kEventCodeMask = 0x7f;

bool IsDeleteWindowRequest(const xcb_client_message_event_t& message) {
  // Atoms are the server's numbers for names: looked up once per request, which is rare.
  xcb_connection_t* connection = nullptr;
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    connection = x11->connection();
  }
  if (connection == nullptr || message.format != 32) return false;
  const auto atom = [connection](const char* name) -> xcb_atom_t {
    // The 1 asks only for an existing atom, so an unknown name yields NONE instead of being
    // created. xcb allocates replies with malloc, hence free, which accepts null.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
  };
  return message.type == atom("WM_PROTOCOLS") && message.data.data32[0] == atom("WM_DELETE_WINDOW");
}

}  // namespace

NativeWindowWatch::NativeWindowWatch(QWidget& window) : window_(&window) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

NativeWindowWatch::~NativeWindowWatch() {
  // The application object may already be gone when the watch is destroyed.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool NativeWindowWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* /*result*/) {
  if (event_type != "xcb_generic_event_t" || window_ == nullptr || window_->windowHandle() == nullptr) {
    return false;
  }
  const auto own = static_cast<xcb_window_t>(window_->windowHandle()->winId());
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // For example, a client message (33) sent by a window manager arrives as 161, and 161 & 0x7f
  // gives 33 again.
  switch (event->response_type & kEventCodeMask) {
    case XCB_DESTROY_NOTIFY:
      if (static_cast<const xcb_destroy_notify_event_t*>(message)->window == own) emit windowDestroyed();
      break;
    case XCB_CLIENT_MESSAGE: {
      const auto& request = *static_cast<const xcb_client_message_event_t*>(message);
      const QWindow* modal = QGuiApplication::modalWindow();
      // The cheap tests come first, so the server round trips for the atoms happen only when
      // another window is modal.
      if (request.window == own && modal != nullptr && modal != window_->windowHandle() &&
          IsDeleteWindowRequest(request)) {
        emit closeRequestedWhileBlocked();
      }
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace flashet::gui
