// TForm1's WindowState: what its settings and projects keep, out of the controls and back.
#include "gui/main_form.h"

#include <QComboBox>

#include "gui/device_list.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "gui/isp_clock_choice.h"
#include "gui/serial_number.h"

namespace flashet::gui {

// The bit panels are rebuilt first so that the values land in the fields of the current device.
// Each value is followed by its own change handler, called here by hand.
void TForm1::ApplyFuseLockBytes(const FuseLockBytes& bytes) {
  fuse_editor_->RebuildBitPanels();
  fuse_editor_->SetPanelValue(bytes.low, *fuse_lock_.fuse_panels[0]);
  fuse_editor_->OnLowFuseBitChange();
  fuse_editor_->SetPanelValue(bytes.high, *fuse_lock_.fuse_panels[1]);
  fuse_editor_->OnHighFuseBitChange();
  fuse_editor_->SetPanelValue(bytes.extended, *fuse_lock_.fuse_panels[2]);
  fuse_editor_->OnExtendedFuseBitChange();
  fuse_editor_->SetPanelValue(bytes.lock, *fuse_lock_.lock_panel);
  fuse_editor_->OnLockBitChange();
}

WindowState TForm1::State() const {
  WindowState state;
  memory_panels_->FillState(state);
  state.isp_clock = freq_->currentIndex();
  state.device_row = devices_->SelectedIndex();
  state.device_name = devices_->SelectedCaption();
  // Without an editor the fuse and lock bytes stay unset, which differs from bytes of zero: Apply
  // then leaves the panels alone.
  if (fuse_editor_) {
    state.fuse_lock = FuseLockBytes{.low = fuse_editor_->GetPanelValue(*fuse_lock_.fuse_panels[0]),
                                    .high = fuse_editor_->GetPanelValue(*fuse_lock_.fuse_panels[1]),
                                    .extended = fuse_editor_->GetPanelValue(*fuse_lock_.fuse_panels[2]),
                                    .lock = fuse_editor_->GetPanelValue(*fuse_lock_.lock_panel)};
  }
  state.serial = serial_number_->State();
  return state;
}

// The device is selected before the fuse and lock bytes go in, because a new selection rebuilds
// their panels and would discard values set earlier.
void TForm1::Apply(const WindowState& state) {
  memory_panels_->Apply(state);
  ChooseRememberedIspClock(*freq_, state.isp_clock);
  if (state.device_row < 0) {
    devices_->clearSelection();
  } else {
    // A stored row past the end of the list falls back to the first device: with 100 devices, row
    // 99 is kept and row 120 becomes 0.
    devices_->SelectRow(state.device_row < devices_->count() ? state.device_row : 0);
  }
  if (state.fuse_lock && fuse_editor_) ApplyFuseLockBytes(*state.fuse_lock);
  serial_number_->Apply(state.serial);
}

}  // namespace flashet::gui
