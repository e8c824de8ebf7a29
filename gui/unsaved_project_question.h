#pragma once
// Closing the window with a modified project (the "*" in its caption) asks first:
//   "The project <path> has changed. Save it before closing?"  Save / Discard / Cancel
// through the window's dialogs. Save writes the project to its path as "Save settings" does
// (an error it raises is shown and the window stays open), Discard closes without saving,
// Cancel keeps the window open. A window without a project, or whose project is unchanged,
// closes without a question.
#include "gui/project_window.h"

namespace flashet::gui {

// True when the window may close.
bool ConfirmCloseWithProject(ProjectWindow& window);

}  // namespace flashet::gui
