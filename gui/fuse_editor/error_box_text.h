#pragma once
// The text the window's error box shows for an error an operation raised: the error's own line,
// and for a chip that is not the selected device, what to do about it.
#include <QString>
#include <exception>

namespace flashet::gui {

QString ErrorBoxText(const std::exception& error);

}  // namespace flashet::gui
