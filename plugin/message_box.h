#pragma once
// The plug-in's OK message boxes ("No file to write!", "Error 126 ocurred!"). With
// FLASHET_HEADLESS=1 the text goes to standard error as one line, so hosts and tests run
// without a person at the screen. Otherwise a Qt host gets a real box from message_box_qt.so
// beside the plug-in (loaded on the first box and kept, so the plug-in itself needs no Qt);
// a host without a Qt application, or a missing helper, gets the line on standard error.
#include <string>

namespace flashet::plugin {

void ShowOkMessage(const std::string& text);

}  // namespace flashet::plugin
