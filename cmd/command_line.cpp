/*
 * Copies the program's arguments into strings and answers option lookups by scanning them from the
 * front.
 */
#include "cmd/command_line.h"

#include <algorithm>

namespace flashet::cmd {

CommandLine::CommandLine(int argc, const char* const* argv) {
  for (int index = 0; index < argc; ++index) words_.emplace_back(argv[index]);
}

bool CommandLine::Has(std::string_view option) const {
  return std::find(words_.begin(), words_.end(), option) != words_.end();
}

bool CommandLine::FindOption(std::string_view option) {
  bool present = false;
  for (size_t index = 0; index < words_.size(); ++index) {
    if (words_[index] != option) continue;
    present = true;
    // The scan goes on after a hit: "--lock 0F --lock 3F" ends with 3F, while in "--lock 0F
    // --lock" the last word has no successor and 0F stays.
    if (index + 1 < words_.size()) option_value_ = words_[index + 1];
  }
  return present;
}

bool CommandLine::LacksValue(std::string_view option) const {
  bool present = false;
  for (size_t index = 0; index < words_.size(); ++index) {
    if (words_[index] != option) continue;
    if (index + 1 < words_.size()) return false;
    present = true;
  }
  return present;
}

}  // namespace flashet::cmd
