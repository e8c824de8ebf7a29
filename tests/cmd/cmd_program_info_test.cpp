// Every program answers --version, and --help where it has one, printing and ending with code 0
// without a chip, a device database or a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

// No display of any kind: a program that made a window here would abort.
EnvironmentChanges Headless() {
  // QT_QPA_PLATFORM is cleared too, because a value such as "offscreen" would let Qt make a window
  // without a display and the test would not notice.
  return {{"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"QT_QPA_PLATFORM", std::nullopt},
          {"FLASHET_LIBPATH", "/nonexistent/"}};
}

// `name` becomes part of the test's name, where GoogleTest allows no hyphen, so "flashet-sim"
// needs the separate name "Sim". `program` is both the staged program to start and the first word
// expected in its output.
struct VersionCase {
  std::string name;
  std::string program;
};

// GoogleTest calls this to show a case by name in its messages instead of dumping the struct's
// bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class ProgramVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ProgramVersion, IsOneLineWithTheProgramAndItsVersion) {
  const ProcessResult result =
      RunProcess(StagedProgram(GetParam().program), {"--version"}, Headless());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The whole output is compared, final newline included, so a second line or a missing line end
  // fails.
  EXPECT_EQ(result.out, GetParam().program + " " + FLASHET_PROJECT_VERSION + "\n");
  EXPECT_EQ(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramVersion,
                         ::testing::Values(VersionCase{"Cmd", "FlashetCmd"},
                                           VersionCase{"Sim", "flashet-sim"},
                                           VersionCase{"Window", "FlashetGUI"}),
                         NameOfCase());

TEST(ProgramHelp, TheWindowExplainsItselfWithoutADisplay) {
  const ProcessResult result = RunProcess(StagedProgram("FlashetGUI"), {"--help"}, Headless());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = SplitLines(result.out);
  // An ASSERT, since the next check reads lines[0], which an empty list does not have.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Usage: FlashetGUI [Qt options] [PROJECT.avp]");
  EXPECT_TRUE(HasLine(result.out, "  --help     Print this text and exit.")) << result.out;
  EXPECT_TRUE(HasLine(result.out, "  --version  Print the program's name and version and exit."))
      << result.out;
}

TEST(ProgramHelp, FlashetCmdListsTheOptionsThatRunNoChip) {
  const ProcessResult result = RunCmdWith({"--help"}, Headless());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The space after each option ends the word, so a longer option that starts the same way cannot
  // match.
  for (const std::string option : {"  -q, --quiet ", "  --list-programmers ", "  --help ",
                                   "  --version "}) {
    bool listed = false;
    for (const std::string& line : SplitLines(result.out)) {
      // rfind with position 0 tests only the start of the line, so an option mentioned inside
      // another one's description does not count as listed.
      listed = listed || line.rfind(option, 0) == 0;
    }
    EXPECT_TRUE(listed) << "no line for" << option;
  }
}

}  // namespace
}  // namespace flashet::test
