#pragma once
// What the window's services see of it: settings and projects move its WindowState in and out;
// the project services also select a project's device, keep the caption's project and show
// their boxes over the window. TForm1 is
// the one implementation; the services never depend on its class.
#include <QString>
#include <string>

#include "gui/dialogs.h"
#include "gui/window_state.h"

namespace flashet::gui {

class WindowStateHolder {
 public:
  virtual ~WindowStateHolder() = default;
  // What settings and projects keep, as the controls show it (TForm1::State).
  virtual WindowState State() const = 0;
  // The state into the controls (TForm1::Apply).
  virtual void Apply(const WindowState& state) = 0;
};

class ProjectWindow : public WindowStateHolder {
 public:
  // Selects the device list's entry named exactly `name`; throws Error("Internal error!") when
  // the list has none.
  virtual void SelectDevInListByName(const std::string& name) = 0;
  // The project last loaded or saved (empty: none), and whether it changed since.
  virtual const QString& ProjectPath() const = 0;
  virtual bool ProjectModified() const = 0;
  // The project just loaded or saved: its path in the caption, unchanged.
  virtual void ShowProjectInCaption(const QString& path) = 0;
  // The project's changes are given up: the caption loses its marker.
  virtual void DiscardProjectChanges() = 0;
  // The window's dialogs, over the window: a project's boxes and errors show there.
  virtual WindowDialogs Boxes() = 0;
};

}  // namespace flashet::gui
