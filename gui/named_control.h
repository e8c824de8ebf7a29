#pragma once
// The window's controls by their object names, for code that works on a window from outside
// (settings, projects). A missing control is a programming fault and raises Error naming it.
#include <QObject>
#include <string>

#include "platform/error.h"

namespace flashet::gui {

template <class Widget>
Widget& NamedControl(const QObject& window, const char* name) {
  auto* widget = window.findChild<Widget*>(name);
  if (widget == nullptr) throw Error(std::string("The window has no control ") + name + ".");
  return *widget;
}

}  // namespace flashet::gui
