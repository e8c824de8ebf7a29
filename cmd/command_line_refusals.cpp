/*
 * Scans the words for two option combinations in a fixed order and returns the text for the first
 * one found.
 */
#include "cmd/command_line_refusals.h"

#include <algorithm>
#include <string_view>

#include "cmd/options.h"

namespace flashet::cmd {
namespace {

bool MentionsOption(const std::vector<std::string>& words, std::string_view option) {
  return std::find(words.begin(), words.end(), option) != words.end();
}

}  // namespace

std::optional<std::string> ContradictoryOptionsRefusal(const std::vector<std::string>& words) {
  if (MentionsOption(words, kOptionSerialValue) && !MentionsOption(words, kOptionSerialAddress)) {
    return "-n needs -w: the serial number has no address to go to.";
  }
  // Reached only when the serial number check passed, so "-n 5 -F a -f b" reports the missing -w
  // and not this conflict.
  if (MentionsOption(words, kOptionReadFlash) && MentionsOption(words, kOptionWriteFlash)) {
    return "-F and -f cannot be used together: -F reads the Flash, -f writes it.";
  }
  return std::nullopt;
}

}  // namespace flashet::cmd
