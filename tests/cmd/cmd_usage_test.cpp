// What FlashetCmd says before it touches the programmer: the usage text, --help, --version, a
// missing device database, an unknown device name, an option without its value and the words
// a run ignores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

// The 52 lines of the programming options, then those of fuse and lock bits and ELF files.
constexpr size_t kProgrammingLineCount = 52;
// 74 lines in all. The indexes used below count from 0, so lines[51] is the last programming
// option and lines[53] the heading of the second part.
constexpr size_t kUsageLineCount = kProgrammingLineCount + 22;

// The layout rules of the usage text: option lines start with two blanks and their description
// at the 30th character; continuation lines are indented by 29 blanks, the clock list by 31.
void ExpectUsageLayout(const std::vector<std::string>& lines) {
  // At least, not exactly, because --help prints more after the usage text. A failed ASSERT leaves
  // only this helper; the calling test goes on, so callers check again before they index further.
  ASSERT_GE(lines.size(), kUsageLineCount);
  EXPECT_EQ(lines[0], "======================= Tarvel AVR Programmer =======================");
  EXPECT_EQ(lines[2], "Usage: FlashetProg <device> [operation] [options]");
  EXPECT_EQ(lines[29], "                               0 for 1kHz");
  EXPECT_EQ(lines[51], "  -m                         Write serial number to EEPROM.");
  EXPECT_EQ(lines[53], "Fuse and lock bits (written after Flash and EEPROM, lock bits last):");
  int option_lines = 0;
  // Stops at the end of the usage text, so the exit code lines that --help adds are not held to
  // these rules.
  for (size_t index = 0; index < kUsageLineCount; ++index) {
    const std::string& line = lines[index];
    if (line.rfind("  -", 0) == 0) {
      ++option_lines;
      // Has to stop the check here, because line[28] and line[29] are read next. Index 29 is the
      // 30th character, where the description must begin.
      ASSERT_GT(line.size(), 29u) << line;
      EXPECT_EQ(line[28], ' ') << line;
      EXPECT_NE(line[29], ' ') << line;
    } else if (line.rfind("    ", 0) == 0) {
      const size_t indent = line.find_first_not_of(' ');
      // 29 blanks continue a description; 31 belong to the list of clock values, such as the "0
      // for 1kHz" line checked above.
      EXPECT_TRUE(indent == 29 || indent == 31) << line;
    }
  }
  // -d -c -F -f -E -e -r -v -u -s -w -t -n -m --fuses --allow-lockout --lock --read-config
  // --blank-check; never -B
  EXPECT_EQ(option_lines, 19);
}

TEST(CmdUsage, EmptyCommandLinePrintsTheUsageTextAndSucceeds) {
  VirtualChip chip("ATmega328P");
  // Tracing must be on before the run; otherwise an empty trace at the end would prove nothing.
  chip.Sim("trace", {"on"});
  const ProcessResult result = chip.RunCmd({});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = SplitLines(result.out);
  // The exact count is checked here because the layout helper accepts longer output.
  EXPECT_EQ(lines.size(), kUsageLineCount);
  ExpectUsageLayout(lines);
  EXPECT_TRUE(chip.Trace().empty());
}

TEST(CmdUsage, HelpAddsTheExitCodesAndNeedsNoDatabase) {
  // An empty folder stands in for the installation, so the run fails if --help tries to load the
  // device database.
  TempDir empty_install;
  const ProcessResult help = RunCmdWith({"--help"}, {{"FLASHET_LIBPATH", empty_install.path().string()}});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.err, "");
  const std::vector<std::string> lines = SplitLines(help.out);
  ExpectUsageLayout(lines);
  // Also guards the next step: with fewer lines than the usage text, begin() + kUsageLineCount
  // would lie past the end.
  ASSERT_GT(lines.size(), kUsageLineCount + 3);
  const std::vector<std::string> tail(lines.begin() + kUsageLineCount, lines.end());
  for (const char* code : {"  0 ", "  1 ", "  2 "}) {
    bool found = false;
    // The blank after the digit belongs to the prefix, so a longer number starting with the same
    // digit does not count.
    for (const std::string& line : tail) found = found || line.rfind(code, 0) == 0;
    EXPECT_TRUE(found) << "no line for exit code" << code;
  }
}

TEST(CmdUsage, VersionNamesTheProgramAndItsVersion) {
  TempDir empty_install;
  const ProcessResult result =
      RunCmdWith({"--version"}, {{"FLASHET_LIBPATH", empty_install.path().string()}});
  EXPECT_EQ(result.exit_code, 0);
  // The whole output is compared, so an extra line or a missing line end fails.
  EXPECT_EQ(result.out, std::string("FlashetCmd ") + FLASHET_PROJECT_VERSION + "\n");
}

class MissingDatabase : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(MissingDatabase, EndsWithOneLineNamingThePathAndCodeOne) {
  TempDir empty_install;
  // The slash is part of the value handed over, so the expected path is simply this text followed
  // by AVR/devices.xml.
  const std::string install = empty_install.path().string() + "/";
  const ProcessResult result = RunCmdWith(GetParam(), {{"FLASHET_LIBPATH", install}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> lines = SplitLines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_NE(lines[0].find(install + "AVR/devices.xml"), std::string::npos) << lines[0];
}

// The empty command line is among them: it prints the usage text only when the database is there,
// unlike --help. Without a naming function GoogleTest numbers these cases 0 to 2.
INSTANTIATE_TEST_SUITE_P(CommandLines, MissingDatabase,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"-c", "ATmega328P", "-r"},
                                           std::vector<std::string>{"-F", "out.hex"}));

TEST(CmdUsage, UnknownDeviceNamePrintsUsageAndEndsWithCodeOneWithoutTheProgrammer) {
  VirtualChip chip("ATmega328P");
  chip.Sim("trace", {"on"});
  const ProcessResult result = chip.RunCmd({"-c", "ATmega999", "-r"});
  EXPECT_EQ(result.exit_code, 1);
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), kUsageLineCount + 1) << result.out;
  EXPECT_EQ(lines[0], "Device ATmega999 not defined!");
  // The error line is dropped first, because the layout check relies on fixed line positions.
  ExpectUsageLayout(std::vector<std::string>(lines.begin() + 1, lines.end()));
  EXPECT_TRUE(chip.Trace().empty());
}

TEST(CmdUsage, IgnoredWordsAreNamedOnStandardErrorAndTheRunGoesOn) {
  VirtualChip chip("ATmega328P");
  const std::string firmware = Firmware("atmega328p_blink.hex");
  // -x is unknown and takes no value, so the firmware path after it becomes a stray word. With no
  // -f left, the serial number has no Flash write to go with, while -r is still carried out.
  const ProcessResult result = chip.RunCmd({"-x", firmware, "-r", "-w", "10", "-n", "5"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // Compared as a whole, so the order counts too: first the ignored words as they stand on the
  // command line, then the note on the serial number.
  EXPECT_EQ(result.err, "Ignoring unknown option -x.\n"
                        "Ignoring unexpected word " + firmware + ".\n"
                        "Serial number is not written: the run writes no Flash.\n");
  EXPECT_TRUE(HasLine(result.out, "Chip erased.")) << result.out;
  // Shows that the ignored path was not taken as a file to write.
  EXPECT_EQ(chip.Show("flash").rfind("0 of", 0), 0u) << chip.Show("flash");
}

struct MissingValueCase {
  std::vector<std::string> words;
  // The option the message must name; PrintTo also uses it to label the case.
  std::string option;
};

void PrintTo(const MissingValueCase& c, std::ostream* os) { *os << c.option; }

class MissingValue : public ::testing::TestWithParam<MissingValueCase> {};

TEST_P(MissingValue, StopsWithCodeOneBeforeTouchingTheProgrammer) {
  VirtualChip chip("ATmega328P");
  chip.Sim("trace", {"on"});
  const ProcessResult result = chip.RunCmd(GetParam().words);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "Option " + GetParam().option + " needs a value.\n");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(chip.Trace().empty());
}

// The option under test stands last, so no word is left to be its value. Most lines start with -r,
// which would erase the chip if the run went on. In the last case --fuses has its value, so only
// --lock may be reported.
INSTANTIATE_TEST_SUITE_P(
    Options, MissingValue,
    ::testing::Values(MissingValueCase{{"-r", "-c"}, "-c"}, MissingValueCase{{"-r", "-F"}, "-F"},
                      MissingValueCase{{"-r", "-f"}, "-f"}, MissingValueCase{{"-r", "-E"}, "-E"},
                      MissingValueCase{{"-r", "-e"}, "-e"}, MissingValueCase{{"-r", "-s"}, "-s"},
                      MissingValueCase{{"-n", "10", "-w"}, "-w"},
                      MissingValueCase{{"-w", "10", "-n"}, "-n"},
                      MissingValueCase{{"-r", "--fuses"}, "--fuses"},
                      MissingValueCase{{"--fuses", "E2", "--lock"}, "--lock"}));

}  // namespace
}  // namespace flashet::test
