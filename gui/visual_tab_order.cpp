#include "gui/visual_tab_order.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace flashet::gui {
namespace {

// The panels whose fields are rebuilt per device, in reading order within their column.
constexpr const char* kFuseFieldPanels[] = {"PanelFusesLow", "PanelFusesHigh", "PanelFusesExtended"};
constexpr const char* kLockFieldPanel = "PanelLockBits";

constexpr const char* kLeftBeforeFields[] = {"LvDevices", "BtnIdentifyMicrocontroller"};
constexpr const char* kLeftAfterFields[] = {"AdvGlowButton1", "AdvGlowButton2", "AdvGlowButton3",
                                            "EditFBLow",      "EditFBHigh",     "EditFBExtended"};
constexpr const char* kRightBeforeLockFields[] = {
    "EdFlashFile",   "BtnSelectFlashFile",  "BtnWriteFlash",  "BtnVerifyFlash",  "btnReadFlash",
    "CBEraseFlashBeforeProgramming",        "CBVerifyFlashAfterProgramming",
    "EdEEPROMFile",  "BtnSelectEEPROMFile", "BtnWriteEEPROM", "BtnVerifyEEPROM", "BtnReadEEPROM",
    "CBVerifyEEPROM"};
constexpr const char* kRightAfterLockFields[] = {
    "AdvGlowButton9", "AdvGlowButton10", "AdvGlowButton11", "EditLB",
    "CBSN",           "EdSNAddress",     "EdSN",            "CBSNnob",    "RBSNFlash", "RBSNEEPROM",
    "CBFreq",         "AdvGlowButton6",  "BtnChipErase",    "BtnWriteAll", "BtnLoadSettings",
    "BtnSaveSettings", "RichEdit1"};

template <size_t N>
void AddNamed(const QWidget& window, const char* const (&names)[N], std::vector<QWidget*>& order) {
  for (const char* name : names) {
    if (QWidget* widget = window.findChild<QWidget*>(name)) order.push_back(widget);
  }
}

// The panel's own controls that take Tab, top to bottom.
void AddFields(const QWidget& window, const char* panel_name, std::vector<QWidget*>& order) {
  const auto* panel = window.findChild<QWidget*>(panel_name);
  if (panel == nullptr) return;
  std::vector<QWidget*> fields;
  for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if ((child->focusPolicy() & Qt::TabFocus) != 0) fields.push_back(child);
  }
  std::stable_sort(fields.begin(), fields.end(), [](const QWidget* a, const QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  order.insert(order.end(), fields.begin(), fields.end());
}

// Lays the order again once the events queued now (a whole rebuild) have run.
class FieldPanelWatcher : public QObject {
 public:
  explicit FieldPanelWatcher(QWidget& window) : QObject(&window), window_(&window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        if (window_) SetVisualTabOrder(*window_);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QWidget> window_;
  bool pending_ = false;
};

}  // namespace

void SetVisualTabOrder(QWidget& window) {
  std::vector<QWidget*> order;
  AddNamed(window, kLeftBeforeFields, order);
  for (const char* panel : kFuseFieldPanels) AddFields(window, panel, order);
  AddNamed(window, kLeftAfterFields, order);
  AddNamed(window, kRightBeforeLockFields, order);
  AddFields(window, kLockFieldPanel, order);
  AddNamed(window, kRightAfterLockFields, order);
  for (size_t next = 1; next < order.size(); ++next) QWidget::setTabOrder(order[next - 1], order[next]);
}

void InstallVisualTabOrder(QWidget& window) {
  auto* watcher = new FieldPanelWatcher(window);
  for (const char* panel : kFuseFieldPanels) {
    if (auto* widget = window.findChild<QWidget*>(panel)) widget->installEventFilter(watcher);
  }
  if (auto* lock = window.findChild<QWidget*>(kLockFieldPanel)) lock->installEventFilter(watcher);
  SetVisualTabOrder(window);
}

}  // namespace flashet::gui
