// Which words a run ignores and says so, and when a serial number lands in no written memory:
// a word taken for a value here, or missed, would hide a typo that runs something else.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cmd/command_line_warnings.h"

namespace flashet::cmd {
namespace {

struct WarningCase {
  std::string name;
  std::vector<std::string> words;  // after the program path
  std::vector<std::string> ignored;
  std::optional<std::string> serial;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class Warnings : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, NameEveryIgnoredWordAndAnUnwrittenSerialNumber) {
  std::vector<std::string> words{"/usr/bin/FlashetCmd"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  EXPECT_EQ(IgnoredWordWarnings(words), GetParam().ignored);
  EXPECT_EQ(SerialNumberWarning(words), GetParam().serial);
}

const std::string kNoFlash = "Serial number is not written: the run writes no Flash.";
const std::string kNoEEPROM = "Serial number is not written: the run writes no EEPROM.";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Warnings,
    ::testing::Values(
        WarningCase{"EveryKnownWord",
                    {"-d", "-c", "x", "-F", "x", "-f", "x", "-E", "x", "-e", "x", "-r", "-B",
                     "-v", "-u", "-s", "3", "-w", "10", "-t", "-n", "5", "-m", "--help",
                     "--version", "--list-programmers"},
                    {},
                    kNoEEPROM},  // "-E" wins over "-e"
        WarningCase{"ConfigurationWords",
                    {"--fuses", "E2:D9", "--lock", "3C", "--read-config", "--quiet", "-q",
                     "--lock-bits", "0F"},
                    // An unknown long option is refused elsewhere, so no warning names it.
                    {"Ignoring unexpected word 0F."},
                    std::nullopt},
        WarningCase{"UnknownOptionAndItsWord",
                    {"-x", "fw.hex"},
                    {"Ignoring unknown option -x.", "Ignoring unexpected word fw.hex."},
                    std::nullopt},
        WarningCase{"ShortHelp", {"-h"}, {"Ignoring unknown option -h."}, std::nullopt},
        WarningCase{"CaseMatters", {"-R", "-C", "x"},
                    {"Ignoring unknown option -R.", "Ignoring unknown option -C.",
                     "Ignoring unexpected word x."},
                    std::nullopt},
        WarningCase{"AnOptionAsAValueIsAValue", {"-f", "-c", "fw.hex"}, {}, std::nullopt},
        WarningCase{"AFlagTakesNoValue", {"-r", "fw.hex"}, {"Ignoring unexpected word fw.hex."},
                    std::nullopt},
        WarningCase{"EmptyWord", {"-r", ""}, {"Ignoring an empty word."}, std::nullopt},
        WarningCase{"SerialWithFlashWrite", {"-f", "a", "-w", "10", "-n", "5"}, {}, std::nullopt},
        WarningCase{"SerialWithoutFlashWrite", {"-e", "a", "-w", "10", "-n", "5"}, {}, kNoFlash},
        WarningCase{"SerialWhereTheFlashIsRead", {"-F", "a", "-f", "b", "-w", "10"}, {},
                    kNoFlash},
        WarningCase{"EEPROMSerialWithoutEEPROMWrite", {"-f", "a", "-w", "10", "-m"}, {},
                    kNoEEPROM},
        WarningCase{"EEPROMSerialWhereTheEEPROMIsRead", {"-E", "a", "-e", "b", "-w", "1", "-m"},
                    {}, kNoEEPROM},
        WarningCase{"EEPROMSerialWithEEPROMWrite", {"-e", "a", "-w", "10", "-m"}, {},
                    std::nullopt},
        WarningCase{"NoSerialWithoutW", {"-n", "5", "-m"}, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<WarningCase>& case_info) { return case_info.param.name; });

}  // namespace
}  // namespace flashet::cmd
