// TForm1 following its busy state: the glow buttons rest while an operation runs (the actions
// follow it on their own), and a window destroyed meanwhile closes once the operation ends.
#include "gui/main_form.h"

#include <QMetaObject>

#include "gui/glow_button.h"

namespace flashet::gui {

void TForm1::FollowBusy(bool running) {
  for (GlowButton* button : findChildren<GlowButton*>()) button->setEnabled(!running);
  // Queued: the operation's own code still runs above this call.
  if (!running && window_gone_) QMetaObject::invokeMethod(this, [this] { WindowDestroyed(); }, Qt::QueuedConnection);
}

}  // namespace flashet::gui
