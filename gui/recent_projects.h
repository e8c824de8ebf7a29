#pragma once
// The last five projects loaded or saved, newest first, offered by the context menu of the
// "Load settings (Ctrl+O)" button (right click); choosing one loads it as Ctrl+O would. The list
// lives in the settings store, "GUISetting80" to "GUISetting84" (one path each, empty when
// unused), so every window of the account shares it. A project whose file is gone is dropped
// from the list, with a log line, when the menu opens or the entry is chosen.
#include <QString>
#include <QStringList>

#include "gui/project_window.h"

class QMenu;
class QPoint;
class QWidget;

namespace flashet::gui {

inline constexpr int kRecentProjectsFirstSetting = 80;
inline constexpr int kRecentProjectCount = 5;

QStringList ReadRecentProjects();
// Puts `path` first (once), keeps five; a store that cannot be written says why in the log.
void RememberRecentProject(const QString& path);

// Gives the button its context menu of recent projects, loaded into `project`, which must
// outlive the button.
void InstallRecentProjectsMenu(QWidget& load_button, ProjectWindow& project);
// The menu the button shows, built now (missing files dropped first); object name
// "PopupRecentProjects", entries "MIRecentProject1".."5", or a disabled "No recent projects".
QMenu* RecentProjectsMenu(ProjectWindow& project, QWidget* parent);

}  // namespace flashet::gui
