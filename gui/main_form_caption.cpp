// TForm1's caption, derived from its base text, the programmer and the project's path and
// modified flag; never read back from the title.
#include "gui/main_form.h"

#include "gui/recent_projects.h"

namespace flashet::gui {

void TForm1::ShowCaption() { setWindowTitle(caption_.Text()); }

void TForm1::MarkModified() {
  if (caption_.project_path.isEmpty() || caption_.modified) return;
  caption_.modified = true;
  ShowCaption();
}

void TForm1::ShowProjectInCaption(const QString& path) {
  caption_.project_path = path;
  caption_.modified = false;
  ShowCaption();
  RememberRecentProject(path);  // hook: every project loaded or saved joins the recent ones
}

void TForm1::DiscardProjectChanges() {
  caption_.modified = false;
  ShowCaption();
}

}  // namespace flashet::gui
