#include "gui/blank_check_action.h"

#include <QAction>
#include <cstdint>

#include "core/blank_check.h"
#include "gui/glow_button.h"
#include "gui/main_form.h"
#include "gui/progress_form.h"

namespace flashet::gui {
namespace {

// The glow buttons are off exactly while an operation runs; Chip erase stands for them all.
bool OperationRunning(const TForm1& window) {
  const auto* erase = window.findChild<GlowButton*>("BtnChipErase");
  return erase != nullptr && !erase->isEnabled();
}

void RunBlankCheck(TForm1& window) {
  if (OperationRunning(window)) return;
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
  auto* action = new QAction("Blank check (Ctrl+B)", &window);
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
