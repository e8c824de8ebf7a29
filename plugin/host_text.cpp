/*
 * Guards file and part names from the host: the whole length is searched, past the first NUL.
 */
#include "plugin/host_text.h"

namespace flashet::plugin {

const std::string& RequireNoNul(const std::string& text, const char* what) {
  if (text.find('\0') != std::string::npos) {
    throw RefusedHostText("The " + std::string(what) +
                          " from AVR Studio holds a NUL character; nothing was done!");
  }
  return text;
}

}  // namespace flashet::plugin
