#pragma once
// What a command line asks for that the run will not do. The run ignores it as before and goes
// on; each warning is one line the program writes to standard error:
//   an unknown word starting with one '-'  "Ignoring unknown option -x."
//   any other unknown word              "Ignoring unexpected word fw.hex."
//   an empty word                       "Ignoring an empty word."
//   "-w" for a memory not written       "Serial number is not written: the run writes no Flash."
//                                       (or "... no EEPROM.", with "-m")
// A word right after an option that takes a value is that option's value, never unknown. An
// unknown word starting with "--" is no warning here: the run refuses it (cmd/unknown_option.h).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flashet::cmd {

// The option words FlashetCmd knows ("-d" included), and those of them that take a value.
bool IsKnownOption(std::string_view word);
bool TakesValue(std::string_view word);
// Every known option that starts with "--".
std::vector<std::string_view> KnownLongOptions();

// `words` as CommandLine holds them, the program path first.
// One warning per ignored word, in the order of the words.
std::vector<std::string> IgnoredWordWarnings(const std::vector<std::string>& words);
// The warning for a serial number ("-w") that the run places into no written memory.
std::optional<std::string> SerialNumberWarning(const std::vector<std::string>& words);

}  // namespace flashet::cmd
