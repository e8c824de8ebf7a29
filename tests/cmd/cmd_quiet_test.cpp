// FlashetCmd --quiet (-q): a run that succeeds prints nothing at all; one that fails prints only
// its error lines, on standard error, so `FlashetCmd -q ... >/dev/null` still shows why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"

namespace flashet::test {
namespace {

struct QuietCase {
  std::string name;
  std::vector<std::string> fault;  // flashet-sim fault options; empty: none
  std::vector<std::string> words;  // "FW" stands for the firmware
  int exit_code;
  std::vector<std::string> errors;  // exactly the lines on standard error
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << c.name; }

class QuietRun : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietRun, PrintsOnlyItsErrorLinesOnStandardError) {
  const QuietCase& c = GetParam();
  VirtualChip chip(kDevice);
  if (!c.fault.empty()) chip.Sim("fault", c.fault);
  std::vector<std::string> words;
  for (const std::string& word : c.words) {
    words.push_back(word == "FW" ? Firmware("atmega328p_blink.hex") : word);
  }
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(SplitLines(result.err), c.errors) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, QuietRun,
    ::testing::Values(
        QuietCase{"WriteAndVerify", {}, {"-q", "-f", "FW"}, 0, {}},
        QuietCase{"LongFormWithSerialNumber", {}, {"-f", "FW", "--quiet", "-w", "100", "-n", "7"},
                  0, {}},
        QuietCase{"InvalidClockIsNoError", {}, {"-q", "-s", "9", "-r"}, 0, {}},
        QuietCase{"NoChip", {"--no-chip"}, {"-q", "-f", "FW"}, 1,
                  {"Entering programming mode failed.", "Chip not found!"}},
        QuietCase{"NoProgrammer", {"--no-programmer"}, {"-q", "-r"}, 1,
                  {"Programmer not found!"}},
        QuietCase{"VerificationReadFails", {"--fail-read-block", "0"}, {"-q", "-f", "FW"}, 2,
                  {"Reading Flash failed!"}},
        QuietCase{"SerialNumberCheck", {}, {"-q", "-f", "FW", "-w", "7FFC", "-n", "1"}, 1,
                  {"Serial number address out of Flash memory range."}},
        QuietCase{"UnknownDevice", {}, {"-q", "-c", "ATmega999", "-r"}, 1,
                  {"Device ATmega999 not defined!"}}),
    NameOfCase());

// Without --quiet nothing moves: the same failure is told on standard output, as before.
TEST(CmdQuiet, WithoutItTheCoreErrorsStayOnStandardOutput) {
  VirtualChip chip(kDevice);
  chip.Fault("--no-chip");
  const ProcessResult result = chip.RunCmd({"-f", Firmware("atmega328p_blink.hex")});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(HasLine(result.out, "Chip not found!")) << result.out;
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace flashet::test
