/*
 * Keeps the recent list solely in the settings store: each operation reads it afresh, edits a copy
 * and writes the slots back, so nothing cached here can go stale. The menu is rebuilt for each
 * right click, and a chosen entry is loaded with its errors shown in the window's boxes, while
 * trouble with the list itself goes to the log.
 */
#include "gui/recent_projects.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <string>

#include "core/message.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/project_actions.h"
#include "gui/reg_settings.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

// Writes unused slots too, as empty text: two paths fill settings 80 and 81 and clear 82 to 84, so
// no dropped path survives further down.
void WriteRecentProjects(const QStringList& paths) {
  for (int slot = 0; slot < kRecentProjectCount; ++slot) {
    WriteStrSetting(kRecentProjectsFirstSetting + slot, slot < paths.size() ? paths[slot].toStdString() : "");
  }
}

void StoreOrLog(const QStringList& paths) {
  try {
    WriteRecentProjects(paths);
  } catch (const Error& error) {
    // The project itself was loaded or saved; only the list could not follow.
    Message(std::string("The recent projects could not be stored: ") + error.what(), kMessageError);
  }
}

// The list without the projects whose files are gone, each named in the log.
QStringList DropMissingProjects() {
  const QStringList stored = ReadRecentProjects();
  QStringList kept;
  for (const QString& path : stored) {
    if (QFileInfo(path).isFile()) {
      kept << path;
    } else {
      Message(("Project " + path + " no longer exists; it was removed from the recent projects.").toStdString(),
              kMessageError);
    }
  }
  // An unchanged list is not written back. If storing fails, the menu still gets the shortened
  // list.
  if (kept != stored) StoreOrLog(kept);
  return kept;
}

void LoadRecentProject(ProjectWindow& project, const QString& path) {
  // The file can vanish while the menu is open, so it is checked again at the click.
  if (!QFileInfo(path).isFile()) {
    DropMissingProjects();
    return;
  }
  LoadProjectFrom(project, path);
}

}  // namespace

QStringList ReadRecentProjects() {
  QStringList paths;
  for (int slot = 0; slot < kRecentProjectCount; ++slot) {
    const QString path = QString::fromStdString(ReadStrSetting(kRecentProjectsFirstSetting + slot, ""));
    // Gaps close up and repeats keep their first place: "a", "", "a", "b", "" reads as a, b.
    if (!path.isEmpty() && !paths.contains(path)) paths << path;
  }
  return paths;
}

void RememberRecentProject(const QString& path) {
  QStringList paths = ReadRecentProjects();
  // Removing first moves a known path instead of doubling it: C in A B C D E gives C A B D E,
  // while a new F pushes E out.
  paths.removeAll(path);
  paths.prepend(path);
  while (paths.size() > kRecentProjectCount) paths.removeLast();
  StoreOrLog(paths);
}

QMenu* RecentProjectsMenu(ProjectWindow& project, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("PopupRecentProjects");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QStringList paths = DropMissingProjects();
  if (paths.isEmpty()) menu->addAction("No recent projects")->setEnabled(false);
  for (int entry = 0; entry < paths.size(); ++entry) {
    // The digit after "&" is the entry's access key. The path goes in last, so a "%1" within it
    // stays as it is.
    QAction* action = menu->addAction(QString("&%1 %2").arg(entry + 1).arg(paths[entry]));
    action->setObjectName(QString("MIRecentProject%1").arg(entry + 1));
    action->setToolTip(paths[entry]);
    // The action outlives this function's list, so it captures its own copy of the path.
    const QString path = paths[entry];
    QObject::connect(action, &QAction::triggered, menu, [&project, path] {
      RunShowingErrors(project.Boxes(), [&project, &path] { LoadRecentProject(project, path); });
    });
  }
  return menu;
}

void InstallRecentProjectsMenu(QWidget& load_button, ProjectWindow& project) {
  load_button.setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is found by nobody who is not told of it.
  load_button.setToolTip(load_button.toolTip() + "; right-click for the recent projects");
  QObject::connect(&load_button, &QWidget::customContextMenuRequested, &load_button,
                   [&project, &load_button](const QPoint& at) {
                     // popup() returns at once, so the menu must live on the heap; it wants screen
                     // coordinates, while the signal gives the button's.
                     RecentProjectsMenu(project, &load_button)->popup(load_button.mapToGlobal(at));
                   });
}

}  // namespace flashet::gui
