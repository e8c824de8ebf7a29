#pragma once
// The window's caption, derived from what the window shows rather than read back from its
// title: the base caption; " - " and the project's path once a project was loaded or saved;
// "*" while that project has changes since; and " - programmer " with the programmer's name
// when two windows must be told apart (see programmer_in_caption.h).
#include <QString>

namespace flashet::gui {

struct WindowCaption {
  QString base;
  QString project_path;   // empty: no project loaded or saved yet
  bool modified = false;  // shown only with a project
  QString programmer;     // empty: none shown

  QString Text() const;
};

}  // namespace flashet::gui
