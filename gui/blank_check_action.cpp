#include "gui/blank_check_action.h"

#include <QAction>
#include <QWidget>
#include <cstdint>

#include "core/blank_check.h"
#include "gui/fuse_editor/busy_state.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/memory_panels.h"
#include "gui/progress_form.h"

namespace flashet::gui {
namespace {

void RunBlankCheck(QWidget& window, MemoryPanelsHost& host) {
  const BusyScope busy(host.busy_state());
  if (!host.SetSelectedClock()) return;
  uint8_t cancel = 0;
  ProgressWindowScope progress(&window, &cancel);
  progress.SetText("Reading flash...");
  if (!CheckMemoryBlank(Memory::kFlash, progress.Hooks()).read) return;
  progress.SetText(QString());
  progress.SetText("Reading EEPROM...");
  CheckMemoryBlank(Memory::kEEPROM, progress.Hooks());
}

}  // namespace

void InstallBlankCheck(QWidget& window, MemoryPanelsHost& host, QWidget& other_functions_panel) {
  // The menu shows the shortcut in a column of its own: not in the text as well.
  auto* action = new QAction("Blank check", &window);
  action->setObjectName("ActBlankCheck");
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  action->setShortcutContext(Qt::WindowShortcut);
  window.addAction(action);
  other_functions_panel.addAction(action);
  other_functions_panel.setContextMenuPolicy(Qt::ActionsContextMenu);
  host.busy_state().Follow(*action);
  QObject::connect(action, &QAction::triggered, &window, [&window, &host] {
    RunShowingErrors(host.dialogs(), &window, [&window, &host] { RunBlankCheck(window, host); });
  });
}

}  // namespace flashet::gui
