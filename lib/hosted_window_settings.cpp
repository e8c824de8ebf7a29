/*
 * Builds a new registry-backed settings store on each call; the caller owns it.
 */
#include "lib/hosted_window_settings.h"

namespace flashet::lib {

std::unique_ptr<gui::WindowSettings> MakeHostedWindowSettings() {
  return std::make_unique<gui::RegistryWindowSettings>(gui::SerialNumberSettings::kLeftAlone);
}

}  // namespace flashet::lib
