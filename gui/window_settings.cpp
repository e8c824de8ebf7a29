#include "gui/window_settings.h"

namespace flashet::gui {

// Nothing is restored or stored yet; the window already calls both at their places.
void RegistryWindowSettings::Restore(TForm1& /*window*/) {}
void RegistryWindowSettings::Store(TForm1& /*window*/) {}

}  // namespace flashet::gui
