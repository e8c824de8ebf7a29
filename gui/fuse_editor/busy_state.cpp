/*
 * Counts nested operations, so that only the step from idle to busy and the step back emit
 * anything.
 */
#include "gui/fuse_editor/busy_state.h"

#include <QAction>

namespace flashet::gui {

void BusyState::Enter() {
  if (depth_++ == 0) emit changed(true);
}

void BusyState::Leave() {
  if (depth_ == 0 || --depth_ > 0) return;
  emit changed(false);
}

void BusyState::Follow(QAction& action) {
  // changed() reports transitions only, so an action bound mid-operation takes its present state
  // here.
  action.setEnabled(!Running());
  connect(this, &BusyState::changed, &action, [&action](bool running) { action.setEnabled(!running); });
}

}  // namespace flashet::gui
