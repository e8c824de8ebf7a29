#include "gui/unsaved_project_question.h"

#include "gui/dialogs.h"
#include "gui/main_form.h"
#include "gui/project_actions.h"

namespace flashet::gui {
namespace {

const QString kProjectSeparator = " - ";

}  // namespace

std::optional<QString> ModifiedProjectPath(const QString& caption, const QString& base_caption) {
  const QString prefix = base_caption + kProjectSeparator;
  if (!caption.startsWith(prefix) || !caption.endsWith('*')) return std::nullopt;
  const QString path = caption.mid(prefix.size()).chopped(1);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

bool ConfirmCloseWithProject(TForm1& window) {
  const std::optional<QString> path = ModifiedProjectPath(window.windowTitle(), window.BaseCaption());
  if (!path) return true;
  const MessageAnswer answer =
      window.dialogs().ShowMessage(&window, MessageIcon::kQuestion,
                                   "The project " + *path + " has changed. Save it before closing?",
                                   MessageButtons::kSaveDiscardCancel);
  switch (answer) {
    case MessageAnswer::kSave: {
      bool saved = false;
      window.RunHandler([&] {
        SaveProjectTo(window, *path);
        saved = true;
      });
      return saved;
    }
    case MessageAnswer::kDiscard:
      // The caption loses its marker, so a second close request does not ask again.
      window.setWindowTitle(window.windowTitle().chopped(1));
      return true;
    default:
      return false;
  }
}

}  // namespace flashet::gui
