/*
 * The action runs synchronously, and the caller gets no sign that it failed: after the error box,
 * control returns as if the action had succeeded.
 */
#include "gui/fuse_editor/showing_errors.h"

#include <exception>

#include "gui/dialogs.h"
#include "gui/fuse_editor/error_box_text.h"

namespace flashet::gui {

void RunShowingErrors(Dialogs& dialogs, QWidget* parent, const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    dialogs.ShowMessage(parent, MessageIcon::kError, ErrorBoxText(error));
  }
}

void RunShowingErrors(const WindowDialogs& boxes, const std::function<void()>& action) {
  RunShowingErrors(boxes.dialogs, boxes.parent, action);
}

}  // namespace flashet::gui
