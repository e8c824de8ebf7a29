#pragma once
// The words of one FlashetCmd run and the option lookup over them. An option is a whole word,
// compared exactly (case included); an option that takes a value takes the next word, whatever
// it is. All lookups share one option value: a hit copies the word after the option into it, so
// with a repeated option the last occurrence that is followed by a word supplies the value, and
// a miss leaves it as the previous lookup left it.
#include <string>
#include <string_view>
#include <vector>

namespace flashet::cmd {

class CommandLine {
 public:
  // argv[0] is the program path; it takes part in the lookup as index 0.
  CommandLine(int argc, const char* const* argv);

  // Every word, the program path first.
  const std::vector<std::string>& words() const { return words_; }
  // No word after the program path.
  bool Empty() const { return words_.size() <= 1; }
  // Present or absent, the shared option value left alone: for options that take no value.
  bool Has(std::string_view option) const;
  // Present or absent; on a hit fills the shared option value (see above).
  bool FindOption(std::string_view option);
  const std::string& OptionValue() const { return option_value_; }
  // The option is present, yet no occurrence of it is followed by a word: it has no value.
  bool LacksValue(std::string_view option) const;

 private:
  std::vector<std::string> words_;
  std::string option_value_;
};

}  // namespace flashet::cmd
