// Command lines FlashetCmd refuses end to end: one line on standard error, exit code 1, and the
// programmer never touched (no report in the trace, the chip as it was).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"

namespace flashet::test {
namespace {

struct RefusedLineCase {
  std::string name;
  std::vector<std::string> words;  // "FW" stands for the firmware, "OUT" for a scratch file
  std::string error;
};

void PrintTo(const RefusedLineCase& c, std::ostream* os) { *os << c.name; }

class RefusedCommandLine : public ::testing::TestWithParam<RefusedLineCase> {};

TEST_P(RefusedCommandLine, EndsWithOneLineAndTheChipUntouched) {
  VirtualChip chip(kDevice);
  chip.StartTrace();
  std::vector<std::string> words;
  for (const std::string& word : GetParam().words) {
    if (word == "FW") words.push_back(Firmware("atmega328p_blink.hex"));
    else if (word == "OUT") words.push_back(chip.file("out.hex"));
    else words.push_back(word);
  }
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, GetParam().error + "\n");
  EXPECT_TRUE(chip.Trace().empty());
  EXPECT_EQ(chip.Show("flash").rfind("0 of", 0), 0u);
  EXPECT_EQ(chip.Show("lock"), "FF");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RefusedCommandLine,
    ::testing::Values(
        RefusedLineCase{"MistypedLockOption", {"--lok", "0F", "-f", "FW"},
                        "Unknown option --lok. Did you mean --lock?"},
        RefusedLineCase{"MistypedLongOptionBeforeHelp", {"--hepl", "--help"},
                        "Unknown option --hepl. Did you mean --help?"},
        RefusedLineCase{"SerialValueWithoutAddress", {"-r", "-f", "FW", "-n", "1234"},
                        "-n needs -w: the serial number has no address to go to."},
        RefusedLineCase{"FlashReadAndWrite", {"-f", "FW", "-F", "OUT"},
                        "-F and -f cannot be used together: -F reads the Flash, -f writes it."}),
    NameOfCase());

}  // namespace
}  // namespace flashet::test
