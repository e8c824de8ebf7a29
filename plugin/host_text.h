#pragma once
// Texts from the host that name a file or a part. A BSTR carries its length and may hold a NUL;
// the library reads texts up to their first NUL, so "bl\0x.elf" would program ".../bl" and
// "ATmega328P\0x" an ATmega328P. Such a text is refused, and the command does nothing.
#include <stdexcept>
#include <string>

namespace flashet::plugin {

// The refusal, whose what() is the text the user reads.
class RefusedHostText : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `text` itself; throws RefusedHostText("The <what> from AVR Studio holds a NUL character;
// nothing was done!") when it holds one.
const std::string& RequireNoNul(const std::string& text, const char* what);

}  // namespace flashet::plugin
