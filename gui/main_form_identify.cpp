// TForm1's device: the list's selection makes a device current and rebuilds the fuse and lock
// panels for it; Identify (F5) selects the device whose signature the chip answers with.
#include "gui/main_form.h"

#include "core/chip.h"
#include "core/device_database.h"
#include "gui/caption_fit.h"
#include "gui/device_list.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "platform/error.h"

namespace flashet::gui {

void TForm1::LvDevicesChange() {
  const QString caption = devices_->SelectedCaption();
  if (devices_->SelectedIndex() < 0) return;
  FindDeviceByName(caption.toStdString());
  emit deviceSelected();
}

void TForm1::SelectDevInListByName(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (int row = 0; row < devices_->count(); ++row) {
    if (devices_->item(row)->text() == wanted) {
      if (row != devices_->SelectedIndex()) devices_->SelectRow(row);
      devices_->scrollToItem(devices_->item(row));
      return;
    }
  }
  throw Error("Internal error!");
}

void TForm1::ActIdentifyMicrocontrollerExecute() {
  const BusyScope busy(busy_);
  Signature signature{};
  if (!SetSlowClock() || !ReadSignature(signature)) return;
  if (FindDeviceBySignature(signature[0], signature[1], signature[2])) {
    SelectDevInListByName(GetDeviceName());
  } else {
    // The failed search left no device current: the list must not show one either.
    devices_->clearSelection();
    devices_->setCurrentItem(nullptr);
  }
}

void TForm1::RebuildFuseAndLockPanels() {
  fuse_editor_->RebuildBitPanels();
  fuse_editor_->OnLowFuseBitChange();
  fuse_editor_->OnHighFuseBitChange();
  fuse_editor_->OnExtendedFuseBitChange();
  fuse_editor_->OnLockBitChange();
  // The field names are new captions in the window's face.
  FitCaptionsToBoxes(*fuse_group_);
  FitCaptionsToBoxes(*fuse_lock_.lock_panel);
}

}  // namespace flashet::gui
