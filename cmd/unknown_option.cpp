/*
 * Refuses the first unknown "--" word and suggests the known option closest to it by edit
 * distance. The suggestion is only text in the message; the word is never replaced by it.
 */
#include "cmd/unknown_option.h"

#include <algorithm>
#include <numeric>

#include "cmd/command_line_warnings.h"

namespace flashet::cmd {
namespace {

// Levenshtein distance: inserting, removing or replacing one letter costs 1.
size_t EditDistance(std::string_view a, std::string_view b) {
  // One row is enough: after pass i, row[j] is the distance from the first i letters of `a` to the
  // first j of `b`. "--lok" to "--lock" gives 1.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t{0});
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const size_t replace = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      // Keeps the previous row's value, just overwritten, for the next column's replace cost.
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string_view NearestLongOption(std::string_view word) {
  const std::vector<std::string_view> options = KnownLongOptions();
  // Dereferencing needs at least one known option.
  return *std::min_element(options.begin(), options.end(),
                           [&](std::string_view a, std::string_view b) {
                             return EditDistance(word, a) < EditDistance(word, b);
                           });
}

std::optional<std::string> UnknownLongOptionRefusal(const std::vector<std::string>& words) {
  // Starting at 1 skips the program path and keeps `index - 1` valid.
  for (size_t index = 1; index < words.size(); ++index) {
    const std::string& word = words[index];
    if (word.rfind("--", 0) != 0 || IsKnownOption(word) || TakesValue(words[index - 1])) continue;
    return "Unknown option " + word + ". Did you mean " + std::string(NearestLongOption(word)) +
           "?";
  }
  return std::nullopt;
}

}  // namespace flashet::cmd
