// Command lines refused before anything is done: an unknown long option (named with the known
// option nearest to it), and option pairs of which the run would silently drop one half. And
// the per-chip file names of --each-chip, which must never make two chips share a file.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cmd/chip_file_name.h"
#include "cmd/command_line_refusals.h"
#include "cmd/unknown_option.h"

namespace flashet::cmd {
namespace {

struct OptionRefusalCase {
  std::string name;
  std::vector<std::string> words;  // after the program path
  std::optional<std::string> unknown_option;
  std::optional<std::string> contradiction;
};

void PrintTo(const OptionRefusalCase& c, std::ostream* os) { *os << c.name; }

class OptionRefusals : public ::testing::TestWithParam<OptionRefusalCase> {};

TEST_P(OptionRefusals, NameWhatIsWrongInOneLine) {
  std::vector<std::string> words{"/usr/bin/FlashetCmd"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  EXPECT_EQ(UnknownLongOptionRefusal(words), GetParam().unknown_option);
  EXPECT_EQ(ContradictoryOptionsRefusal(words), GetParam().contradiction);
}

const std::string kNoAddress = "-n needs -w: the serial number has no address to go to.";
const std::string kReadAndWrite =
    "-F and -f cannot be used together: -F reads the Flash, -f writes it.";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionRefusals,
    ::testing::Values(
        OptionRefusalCase{"MistypedLock", {"--lok", "0F", "-f", "fw.hex"},
                    "Unknown option --lok. Did you mean --lock?", std::nullopt},
        OptionRefusalCase{"MistypedHelp", {"--hlep"}, "Unknown option --hlep. Did you mean --help?",
                    std::nullopt},
        OptionRefusalCase{"LetterCaseMatters", {"--Version"},
                    "Unknown option --Version. Did you mean --version?", std::nullopt},
        OptionRefusalCase{"GnuStyleValue", {"--fuses=E2"},
                    "Unknown option --fuses=E2. Did you mean --fuses?", std::nullopt},
        OptionRefusalCase{"MistypedEachChip", {"--each_chip"},
                    "Unknown option --each_chip. Did you mean --each-chip?", std::nullopt},
        OptionRefusalCase{"FirstOfTwoIsNamed", {"-r", "--quite", "--lok", "0F"},
                    "Unknown option --quite. Did you mean --quiet?", std::nullopt},
        OptionRefusalCase{"AValueIsNoOption", {"-f", "--odd-file-name.hex", "-w", "10", "-n", "5"},
                    std::nullopt, std::nullopt},
        OptionRefusalCase{"SingleLetterStaysAWarning", {"-x", "-h"}, std::nullopt, std::nullopt},
        OptionRefusalCase{"EveryKnownLongOption",
                    {"--fuses", "E2", "--lock", "3C", "--read-config", "--blank-check",
                     "--each-chip", "--log", "l.csv", "--quiet", "--help", "--version",
                     "--list-programmers"},
                    std::nullopt, std::nullopt},
        OptionRefusalCase{"ValueWithoutAddress", {"-n", "1234", "-m", "-e", "a.hex"}, std::nullopt,
                    kNoAddress},
        OptionRefusalCase{"ValueWithAddress", {"-n", "1234", "-w", "10", "-f", "a.hex"}, std::nullopt,
                    std::nullopt},
        OptionRefusalCase{"AddressWithoutValueIsLeftToTheSerialCheck", {"-w", "10"}, std::nullopt,
                    std::nullopt},
        OptionRefusalCase{"ReadAndWriteFlash", {"-f", "a.hex", "-F", "b.hex"}, std::nullopt,
                    kReadAndWrite},
        OptionRefusalCase{"ReadFlashWriteEEPROM", {"-F", "a.hex", "-e", "b.hex"}, std::nullopt,
                    std::nullopt}),
    [](const ::testing::TestParamInfo<OptionRefusalCase>& case_info) {
      return case_info.param.name;
    });

struct ChipFileCase {
  std::string file;
  int chip;
  std::string expected;
};

TEST(ChipFileName, PutsTheChipNumberBeforeTheExtension) {
  const std::vector<ChipFileCase> cases = {
      {"flash.hex", 1, "flash-1.hex"},
      {"flash.hex", 12, "flash-12.hex"},
      {"/bench/out/flash.hex", 3, "/bench/out/flash-3.hex"},
      {"dump", 2, "dump-2"},
      {"run.2026/dump", 2, "run.2026/dump-2"},
      {"backup.flash.hex", 4, "backup.flash-4.hex"},
      {".hex", 5, ".hex-5"},
  };
  for (const ChipFileCase& c : cases) {
    EXPECT_EQ(ChipFileName(c.file, c.chip), c.expected) << c.file << " chip " << c.chip;
  }
}

}  // namespace
}  // namespace flashet::cmd
