#pragma once
// The description the host builds its menu and toolbar from: the framework's four commands
// (numbered 0 to 3 in the order of its command list), the Tools submenu with "Connect" and
// "Write Flash", and a toolbar with pictures 207 and 208. 1215 characters, no line breaks.
#include <string_view>

namespace flashet::plugin {

std::string_view SetupDescription();

}  // namespace flashet::plugin
