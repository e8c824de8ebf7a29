// Closing TForm1: refused while an operation runs, asked about a modified project, and the
// settings and the window's place stored once on the way out.
#include "gui/main_form.h"

#include <QCloseEvent>

#include "core/message.h"
#include "gui/unsaved_project_question.h"
#include "gui/window_placement.h"

namespace flashet::gui {

void TForm1::WindowDestroyed() {
  window_gone_ = true;
  if (OperationRunning()) return;  // FollowBusy comes back here
  // No question about the project: there is no window left to ask in.
  FormClose();
  close();
}

void TForm1::RefuseClose() {
  Message(kCloseRefusedText, kMessageError);
  // The transfer's progress dots go on in a line of their own, not behind this one.
  Message("", kMessagePlain);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (OperationRunning()) {
    // The operation still holds the chip, the log and the progress window: closing now would
    // hide its result and store settings half-way through it. The window stays.
    event->ignore();
    RefuseClose();
    return;
  }
  // hook: a modified project is saved, discarded or keeps the window open.
  if (!closed_ && !ConfirmCloseWithProject(*this)) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TForm1::FormClose() {
  if (closed_) return;
  closed_ = true;
  // The log goes first: nothing stored from here on may write into a closing window.
  log_sink_.reset();
  // Settings that were never restored are not stored: that would replace the user's own.
  // A store that cannot be written shows its reason; the values before it stay written.
  if (settings_restored_ && store_usable_) {
    RunHandler([this] {
      settings_->Store(*this, *serial_number_);
      StoreWindowPlace(*this);  // hook: where the window was, for the next start
    });
  }
}

}  // namespace flashet::gui
