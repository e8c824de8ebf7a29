#pragma once
// Restoring and storing the window's settings. The window restores them once, at the end of
// construction (after the log is installed), and stores them once, when it closes after a
// start-up that found the device database; a start-up without it never stores, so the user's
// settings are not replaced by the form's defaults.
//
// RegistryWindowSettings keeps the "GUISetting" values of the current user's key
// Software\Tarvel\TarvelAVRProg2; it does not restore or store any value yet (the settings and
// projects work fills it in). A restore sets controls with their signals blocked where a change
// must not contact the programmer (CBFreq).
#include "gui/reg_settings.h"

namespace flashet::gui {

class TForm1;

class WindowSettings {
 public:
  virtual ~WindowSettings() = default;
  virtual void Restore(TForm1& window) = 0;
  virtual void Store(TForm1& window) = 0;
};

class RegistryWindowSettings : public WindowSettings {
 public:
  void Restore(TForm1& window) override;
  void Store(TForm1& window) override;
};

}  // namespace flashet::gui
