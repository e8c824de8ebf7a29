#pragma once
// Files dragged from a file manager onto the window. A drop carries URLs: file:// URLs become
// local paths, any other URL is refused with a red log line naming it.
// - On the flash edit (EdFlashFile) or the EEPROM edit (EdEEPROMFile): the first file goes
//   into that edit, whatever its name.
// - Anywhere else on the window: a project (.avp) loads as "Load settings (Ctrl+O)" loads it,
//   an EEPROM file (.eep) goes into the EEPROM edit, any other HEX file (.hex, .ihx, .ihex, and
//   avr-gcc's .elf, which the flash also takes) into the flash edit; other files are refused
//   with a log line. A project goes first, so files dropped with it take their edits.
// A text drop (no URLs) on an edit stays the edit's own.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "gui/project_window.h"

class QWidget;

namespace flashet::gui {

class MemoryPanels;

enum class DropTarget { kFlashEdit, kEEPROMEdit, kWindow };

// What one drop does, decided from its URLs alone.
struct DropPlan {
  std::optional<QString> flash_file;
  std::optional<QString> eeprom_file;
  std::optional<QString> project;
  QStringList refusals;  // the log lines of what was not taken
};

DropPlan PlanDrop(const QList<QUrl>& urls, DropTarget target);

// What a drop does: the refusals into the log, the project loaded, the files into their edits.
void TakeDroppedFiles(ProjectWindow& project, MemoryPanels& panels, const DropPlan& plan);

// Lets `window` and its line edits take drops as above: projects go into `project` (whose boxes
// show the errors), files into `panels`. All must outlive the window's drops.
void InstallFileDrop(QWidget& window, ProjectWindow& project, MemoryPanels& panels);

}  // namespace flashet::gui
