#include "cmd/command_line_warnings.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cmd/list_programmers.h"
#include "cmd/options.h"

namespace flashet::cmd {
namespace {

// "-d" is never looked up, yet it is a word of the usage text, not an unknown one.
constexpr std::string_view kOptionDetect = "-d";

constexpr std::array<std::string_view, 18> kOptionsWithoutValue = {
    kOptionDetect,         kOptionErase,       kOptionEraseAgain,     kOptionNoVerify,
    kOptionNoEraseBeforeFlash, kOptionSerial16Bit, kOptionSerialInEEPROM, kOptionHelp,
    kOptionVersion,        kOptionListProgrammers, kOptionReadConfig, kOptionEachChip,
    kOptionBlankCheck,     kOptionQuiet,       kOptionQuietShort,
    kOptionRecords,        kOptionStoreFlush,  kOptionAllowLockout};

template <size_t N>
bool IsOneOf(std::string_view word, const std::array<std::string_view, N>& options) {
  return std::find(options.begin(), options.end(), word) != options.end();
}


std::string IgnoredWordWarning(const std::string& word) {
  if (word.empty()) return "Ignoring an empty word.";
  if (word.front() == '-') return "Ignoring unknown option " + word + ".";
  return "Ignoring unexpected word " + word + ".";
}

bool IsLongOption(std::string_view word) { return word.substr(0, 2) == "--"; }

// The program path (index 0) takes part in the lookup as any word does.
bool Has(const std::vector<std::string>& words, std::string_view option) {
  return std::find(words.begin(), words.end(), option) != words.end();
}

// As the run decides it: the read option wins over the write option.
bool Writes(const std::vector<std::string>& words, std::string_view write, std::string_view read) {
  return Has(words, write) && !Has(words, read);
}

}  // namespace

bool TakesValue(std::string_view word) { return IsOneOf(word, kOptionsWithValue); }
bool IsKnownOption(std::string_view word) {
  return TakesValue(word) || IsOneOf(word, kOptionsWithoutValue);
}

std::vector<std::string_view> KnownLongOptions() {
  std::vector<std::string_view> options;
  for (const std::string_view option : kOptionsWithValue) {
    if (IsLongOption(option)) options.push_back(option);
  }
  for (const std::string_view option : kOptionsWithoutValue) {
    if (IsLongOption(option)) options.push_back(option);
  }
  return options;
}

std::vector<std::string> IgnoredWordWarnings(const std::vector<std::string>& words) {
  std::vector<std::string> warnings;
  for (size_t index = 1; index < words.size(); ++index) {
    // Every option looks at the word after it on its own, so a value is whatever follows a
    // word that names such an option, even a word that is itself an option.
    if (IsKnownOption(words[index]) || TakesValue(words[index - 1])) continue;
    // An unknown long option is refused, not ignored (cmd/unknown_option.h).
    if (IsLongOption(words[index])) continue;
    warnings.push_back(IgnoredWordWarning(words[index]));
  }
  return warnings;
}

std::optional<std::string> SerialNumberWarning(const std::vector<std::string>& words) {
  if (!Has(words, kOptionSerialAddress)) return std::nullopt;
  const bool in_eeprom = Has(words, kOptionSerialInEEPROM);
  const bool written = in_eeprom ? Writes(words, kOptionWriteEEPROM, kOptionReadEEPROM)
                                 : Writes(words, kOptionWriteFlash, kOptionReadFlash);
  if (written) return std::nullopt;
  return std::string("Serial number is not written: the run writes no ") +
         (in_eeprom ? "EEPROM." : "Flash.");
}

}  // namespace flashet::cmd
