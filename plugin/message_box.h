#pragma once
// The plug-in's OK message boxes ("No file to write!", "Error 126 ocurred!"). With
// FLASHET_HEADLESS=1, or in a host without a Qt application, the text goes to standard error
// as one line, so hosts and tests run without a person at the screen.
#include <string>

namespace flashet::plugin {

void ShowOkMessage(const std::string& text);

}  // namespace flashet::plugin
