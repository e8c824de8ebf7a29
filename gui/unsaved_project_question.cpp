#include "gui/unsaved_project_question.h"

#include "gui/dialogs.h"
#include "gui/main_form.h"
#include "gui/project_actions.h"

namespace flashet::gui {

bool ConfirmCloseWithProject(TForm1& window) {
  if (window.ProjectPath().isEmpty() || !window.ProjectModified()) return true;
  const QString path = window.ProjectPath();
  const MessageAnswer answer =
      window.dialogs().ShowMessage(&window, MessageIcon::kQuestion,
                                   "The project " + path + " has changed. Save it before closing?",
                                   MessageButtons::kSaveDiscardCancel);
  switch (answer) {
    case MessageAnswer::kSave: {
      bool saved = false;
      window.RunHandler([&] {
        SaveProjectTo(window, path);
        saved = true;
      });
      return saved;
    }
    case MessageAnswer::kDiscard:
      // The caption loses its marker, so a second close request does not ask again.
      window.DiscardProjectChanges();
      return true;
    default:
      return false;
  }
}

}  // namespace flashet::gui
