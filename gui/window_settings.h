#pragma once
// Restoring and storing the window's settings. The window restores them once, at the end of
// construction (after the log is installed), and stores them once, when it closes after a
// start-up that found the device database; a start-up without it never stores, so the user's
// settings are not replaced by the form's defaults.
//
// RegistryWindowSettings keeps the "GUISetting" values of the current user's key
// Software\Tarvel\TarvelAVRProg2 (never the install path LibPath beside them), numbered as
// window_setting_table.h's rows say, moving them through the window's WindowState. 62 is the
// account's serial-number counter, which every window shares: closing stores it only when
// the user set a number in this window and no write has claimed one since.
// Restore sets the ISP clock with the combo box's signals blocked (no clock is sent and nothing
// is marked modified); a stored device index beyond the list selects the first entry. Store
// raises Error with the store's reason at the first value it cannot write; the values before
// it stay written.
#include "gui/project_window.h"
#include "gui/reg_settings.h"

namespace flashet::gui {

class SerialNumberPanel;

// Both take the window's state through `window` and its automatic serial number's panel.
class WindowSettings {
 public:
  virtual ~WindowSettings() = default;
  virtual void Restore(WindowStateHolder& window, SerialNumberPanel& serial) = 0;
  virtual void Store(const WindowStateHolder& window, SerialNumberPanel& serial) = 0;
  // Whether the last Restore selected a device kept from an earlier run. A window without one
  // tells a newcomer how to start.
  virtual bool RestoredDevice() const { return true; }
};

// Whether the automatic serial number's settings (60-65) are restored and stored. A window
// hosted by a library leaves them alone, so its runs never move the desktop window's next
// serial number.
enum class SerialNumberSettings { kIncluded, kLeftAlone };

class RegistryWindowSettings : public WindowSettings {
 public:
  explicit RegistryWindowSettings(SerialNumberSettings serial = SerialNumberSettings::kIncluded)
      : serial_(serial) {}
  void Restore(WindowStateHolder& window, SerialNumberPanel& serial) override;
  void Store(const WindowStateHolder& window, SerialNumberPanel& serial) override;
  bool RestoredDevice() const override { return restored_device_; }

 private:
  SerialNumberSettings serial_;
  bool restored_device_ = false;
};

}  // namespace flashet::gui
