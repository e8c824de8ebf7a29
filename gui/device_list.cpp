/*
 * Fits a Qt list widget to the interface through which the core fills it, and adds selection by
 * row. Sorting is on, so an entry's row is its place in the sorted order and not its order of
 * arrival; a later AppendEntry can shift rows read before, while the caption stays the same.
 */
#include "gui/device_list.h"

namespace flashet::gui {

DeviceList::DeviceList(QWidget* parent) : QListWidget(parent) {
  setObjectName("LvDevices");
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(true);
  setUniformItemSizes(true);
  // The selection stays visible when the list loses the focus.
  QPalette colours = palette();
  colours.setColor(QPalette::Inactive, QPalette::Highlight,
                   colours.color(QPalette::Active, QPalette::Highlight));
  colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   colours.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(colours);
}

int DeviceList::SelectedIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

QString DeviceList::SelectedCaption() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? QString() : selected.first()->text();
}

void DeviceList::SelectRow(int row) {
  QListWidgetItem* entry = item(row);
  // A row outside the list, such as row 0 of an empty one, has no item; the selection then stays
  // as it was.
  if (entry == nullptr) return;
  setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
  scrollToItem(entry);
}

void DeviceList::AppendEntry(const std::string& caption) {
  addItem(QString::fromStdString(caption));
}

int DeviceList::EntryCount() const { return count(); }

void DeviceList::SelectFirstEntry() { SelectRow(0); }

// The entries are drawn on the viewport, so that is the widget to update.
void DeviceList::Repaint() { viewport()->update(); }

}  // namespace flashet::gui
