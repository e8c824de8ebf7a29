/*
 * Decides whether the window may close, asking only when a project is both present and modified,
 * and acting on the answer before it returns.
 */
#include "gui/unsaved_project_question.h"

#include "gui/fuse_editor/showing_errors.h"
#include "gui/project_actions.h"

namespace flashet::gui {

bool ConfirmCloseWithProject(ProjectWindow& window) {
  if (window.ProjectPath().isEmpty() || !window.ProjectModified()) return true;
  const QString path = window.ProjectPath();
  const WindowDialogs boxes = window.Boxes();
  const MessageAnswer answer =
      boxes.dialogs.ShowMessage(boxes.parent, MessageIcon::kQuestion,
                                "The project " + path + " has changed. Save it before closing?",
                                MessageButtons::kSaveDiscardCancel);
  switch (answer) {
    case MessageAnswer::kSave: {
      // Becomes true only after SaveProjectTo returns, so an error shown by RunShowingErrors
      // leaves it false and the window open.
      bool saved = false;
      RunShowingErrors(boxes, [&] {
        SaveProjectTo(window, path);
        saved = true;
      });
      return saved;
    }
    case MessageAnswer::kDiscard:
      // The caption loses its marker, so a second close request does not ask again.
      window.DiscardProjectChanges();
      return true;
    // Cancel and any answer not handled above keep the window open.
    default:
      return false;
  }
}

}  // namespace flashet::gui
