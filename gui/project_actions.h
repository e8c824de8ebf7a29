#pragma once
// "Save settings (Ctrl+S)" and "Load settings (Ctrl+O)": one programming job (device, files,
// fuse and lock bytes, ISP clock, automatic serial number) between the window's controls and a
// project file (.avp). Both ask for the path through the window's dialogs; a cancelled dialog
// does nothing. After either, the caption shows the project's path without the "*" marker.
//
// Each either completes or changes nothing it is responsible for:
// - SaveProject raises Error, writing no file and leaving the caption, when the serial number
//   or its address is no decimal number (an empty edit counts as 0), when no device is current,
//   or when the file cannot be written (the old file stays whole).
// - LoadProject shows a message and changes nothing when the file cannot be read or lacks an
//   item, when its device is not in the database (the core's device stays the list's), or
//   when its serial number or address has more digits than the edit holds.
// A memory file chosen in Load settings (.hex, .eep and the others a drop takes) is no project:
// it goes where dropping it on the window puts it, so the caption keeps its project.
#include <QString>
#include <functional>

#include "gui/file_drop.h"
#include "gui/project_window.h"

namespace flashet::gui {

void SaveProject(ProjectWindow& window);
// `take_files` puts a chosen memory file into its edit, as a drop does.
void LoadProject(ProjectWindow& window, const std::function<void(const DropPlan&)>& take_files);
// The same after the dialog, for a path known already (a drop, a recent project, the question
// before closing). The caption shows `path` when the project was loaded or saved.
void SaveProjectTo(ProjectWindow& window, const QString& path);
void LoadProjectFrom(ProjectWindow& window, const QString& path);

}  // namespace flashet::gui
