#include "gui/visual_tab_order.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace flashet::gui {
namespace {

// The panel's own controls that take Tab, top to bottom.
void AddFields(const QWidget& panel, std::vector<QWidget*>& order) {
  std::vector<QWidget*> fields;
  for (QWidget* child : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if ((child->focusPolicy() & Qt::TabFocus) != 0) fields.push_back(child);
  }
  std::stable_sort(fields.begin(), fields.end(), [](const QWidget* a, const QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  order.insert(order.end(), fields.begin(), fields.end());
}

void LayTabOrder(const std::vector<TabStop>& stops) {
  std::vector<QWidget*> order;
  for (const TabStop& stop : stops) {
    if (stop.fields_inside) {
      AddFields(*stop.widget, order);
    } else {
      order.push_back(stop.widget);
    }
  }
  for (size_t next = 1; next < order.size(); ++next) QWidget::setTabOrder(order[next - 1], order[next]);
}

// Lays the order again once the events queued now (a whole rebuild) have run. A child of the
// window, so it and its pending timer go before the controls it names.
class FieldPanelWatcher : public QObject {
 public:
  FieldPanelWatcher(QWidget& window, std::vector<TabStop> stops)
      : QObject(&window), stops_(std::move(stops)) {}

  const std::vector<TabStop>& stops() const { return stops_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ChildAdded && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        LayTabOrder(stops_);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::vector<TabStop> stops_;
  bool pending_ = false;
};

}  // namespace

void InstallVisualTabOrder(QWidget& window, std::vector<TabStop> stops) {
  auto* watcher = new FieldPanelWatcher(window, std::move(stops));
  for (const TabStop& stop : watcher->stops()) {
    if (stop.fields_inside) stop.widget->installEventFilter(watcher);
  }
  LayTabOrder(watcher->stops());
}

}  // namespace flashet::gui
