/*
 * Turns dropped files into changes of the window in two steps. The event filter accepts drags that
 * carry URLs and, on the drop, has PlanDrop sort them into a plan for the widget that was hit;
 * TakeDroppedFiles then carries the plan out. Planning works on names alone and changes nothing,
 * so the whole drop is decided before the first edit is touched.
 */
#include "gui/file_drop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>

#include "core/message.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/memory_panels.h"
#include "gui/project_actions.h"

namespace flashet::gui {
namespace {

bool IsFlashImage(const QString& suffix) {
  return suffix == "hex" || suffix == "ihx" || suffix == "ihex" || suffix == "elf";
}

// Goes by the last suffix in lower case: "Blink.HEX" is a flash file, "blink.hex.bak" is refused.
// Each match overwrites the plan, so of two files of one kind the later one stays.
void PlanWindowFile(const QString& path, DropPlan& plan) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "avp") {
    plan.project = path;
  } else if (suffix == "eep") {
    plan.eeprom_file = path;
  } else if (IsFlashImage(suffix)) {
    plan.flash_file = path;
  } else {
    plan.refusals << "Dropped file " + path + " is neither a HEX file nor a project (.avp).";
  }
}

// Watches the window and every line edit of it; only drops that carry URLs are taken.
class FileDropFilter : public QObject {
 public:
  FileDropFilter(QWidget& window, ProjectWindow& project, MemoryPanels& panels)
      : QObject(&window), project_(project), panels_(panels) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // False passes the event on, which leaves a text drag to the edit's own handling.
        if (!drag->mimeData()->hasUrls()) return false;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!drop->mimeData()->hasUrls()) return false;
        drop->acceptProposedAction();
        const DropPlan plan = PlanDrop(drop->mimeData()->urls(), TargetOf(*watched));
        RunShowingErrors(project_.Boxes(), [this, &plan] { TakeDroppedFiles(project_, panels_, plan); });
        // True ends the event here; a line edit would otherwise go on to handle the same drop
        // itself.
        return true;
      }
      default:
        return false;
    }
  }

 private:
  DropTarget TargetOf(const QObject& watched) const {
    // The edits are told apart by address, so an edit other than these two counts as the window.
    if (&watched == &panels_.FileEdit(Memory::kFlash)) return DropTarget::kFlashEdit;
    if (&watched == &panels_.FileEdit(Memory::kEEPROM)) return DropTarget::kEEPROMEdit;
    return DropTarget::kWindow;
  }

  ProjectWindow& project_;
  MemoryPanels& panels_;
};

}  // namespace

void TakeDroppedFiles(ProjectWindow& project, MemoryPanels& panels, const DropPlan& plan) {
  // Refusals are logged first, so they appear even if loading the project throws, which would skip
  // the two file edits below.
  for (const QString& refusal : plan.refusals) Message(refusal.toStdString(), kMessageError);
  if (plan.project) LoadProjectFrom(project, *plan.project);
  if (plan.flash_file) panels.SetFileName(Memory::kFlash, *plan.flash_file);
  if (plan.eeprom_file) panels.SetFileName(Memory::kEEPROM, *plan.eeprom_file);
}

DropPlan PlanDrop(const QList<QUrl>& urls, DropTarget target) {
  DropPlan plan;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) {
      plan.refusals << "Only local files can be dropped; " + url.toDisplayString() + " was refused.";
      continue;
    }
    const QString path = url.toLocalFile();
    switch (target) {
      case DropTarget::kFlashEdit:
        // With a.hex and b.hex dropped together, a.hex is kept and b.hex is passed over without a
        // log line.
        if (!plan.flash_file) plan.flash_file = path;
        break;
      case DropTarget::kEEPROMEdit:
        if (!plan.eeprom_file) plan.eeprom_file = path;
        break;
      case DropTarget::kWindow:
        PlanWindowFile(path, plan);
        break;
    }
  }
  return plan;
}

void InstallFileDrop(QWidget& window, ProjectWindow& project, MemoryPanels& panels) {
  auto* filter = new FileDropFilter(window, project, panels);
  window.setAcceptDrops(true);
  window.installEventFilter(filter);
  // Line edits take drops themselves, so filtering the window alone would miss those. Only edits
  // that exist at this call are covered.
  for (QLineEdit* edit : window.findChildren<QLineEdit*>()) edit->installEventFilter(filter);
}

}  // namespace flashet::gui
