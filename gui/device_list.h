#pragma once
// LvDevices: the sorted, single-selection, read-only list of the database's devices, one
// entry per device with the device's name as its caption. It is also the list the core's
// FillDeviceList fills.
#include <QListWidget>
#include <string>

#include "core/device_database.h"

namespace flashet::gui {

class DeviceList : public QListWidget, public DeviceListControl {
  Q_OBJECT

 public:
  explicit DeviceList(QWidget* parent);

  // The selected entry's row, or -1.
  int SelectedIndex() const;
  QString SelectedCaption() const;
  // Selects `row` (runs the change handler when the selection changes) and scrolls to it.
  void SelectRow(int row);

  // DeviceListControl
  void AppendEntry(const std::string& caption) override;
  int EntryCount() const override;
  void SelectFirstEntry() override;
  void Repaint() override;
};

}  // namespace flashet::gui
