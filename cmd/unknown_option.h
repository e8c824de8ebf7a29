#pragma once
// An unknown "--" option is refused, not ignored: every long option is FlashetCmd's own, so one
// that is not known is a typo, and a run that went on would silently skip what it asked for
// (`--lok 0F` would never write the lock byte). The refusal is one line naming the nearest known
// option: "Unknown option --lok. Did you mean --lock?". Unknown single-letter options stay
// warnings (cmd/command_line_warnings.h). A word right after an option that takes a value is
// that option's value, never an option.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flashet::cmd {

// `words` as CommandLine holds them, the program path first. The refusal for the first unknown
// long option, or nothing.
std::optional<std::string> UnknownLongOptionRefusal(const std::vector<std::string>& words);

// The known long option with the fewest single-letter edits from `word` (the first in table
// order on a tie).
std::string_view NearestLongOption(std::string_view word);

}  // namespace flashet::cmd
