#include "gui/blank_check_action.h"

#include <QAction>
#include <cstdint>

#include "core/blank_check.h"
#include "gui/main_form.h"
#include "gui/progress_form.h"

namespace flashet::gui {
namespace {

void RunBlankCheck(TForm1& window) {
  // Its shortcut is bound to no button, so the busy state does not switch it off.
  if (window.OperationRunning()) return;
  const ButtonsDisabled busy(window);
  if (!window.SetSelectedClock()) return;
  uint8_t cancel = 0;
  ProgressWindowScope progress(&window, &cancel);
  progress.SetText("Reading flash...");
  if (!CheckMemoryBlank(Memory::kFlash, progress.Hooks()).read) return;
  progress.SetText(QString());
  progress.SetText("Reading EEPROM...");
  CheckMemoryBlank(Memory::kEEPROM, progress.Hooks());
}

}  // namespace

void InstallBlankCheck(TForm1& window, QWidget& other_functions_panel) {
  // The menu shows the shortcut in a column of its own: not in the text as well.
  auto* action = new QAction("Blank check", &window);
  action->setObjectName("ActBlankCheck");
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  action->setShortcutContext(Qt::WindowShortcut);
  window.addAction(action);
  other_functions_panel.addAction(action);
  other_functions_panel.setContextMenuPolicy(Qt::ActionsContextMenu);
  QObject::connect(action, &QAction::triggered, &window,
                   [&window] { window.RunHandler([&window] { RunBlankCheck(window); }); });
}

}  // namespace flashet::gui
