#pragma once
// The settings store of the library-hosted window: the desktop window's registry settings,
// except the serial-number settings 60 to 65, which the hosted window neither restores nor
// stores (storing its form defaults would reset the production line's serial number).
#include <memory>

#include "gui/window_settings.h"

namespace flashet::lib {

std::unique_ptr<gui::WindowSettings> MakeHostedWindowSettings();

}  // namespace flashet::lib
