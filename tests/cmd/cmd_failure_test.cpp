// How a run ends when something fails: early stops end with code 1, operations that fail while
// the run goes on end it with code 2, and errors reach standard error after standard output.
// Faults are injected into the virtual programmer at the exchange where they matter, found from
// the trace of the same run on a healthy chip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {


std::string FlashFile() { return Firmware("atmega328p_blink.hex"); }
std::string EEPROMFile() { return Firmware("atmega328p_blink.eep.hex"); }

// The command byte of a traced report: "> 00 CC ..." or "< 00 CC ...".
int CommandOf(const std::string& trace_line) { return std::stoi(trace_line.substr(5, 2), nullptr, 16); }

// Runs `words` on a healthy chip with the trace on and gives the trace.
std::vector<std::string> HealthyTrace(const std::vector<std::string>& words) {
  VirtualChip healthy(kDevice);
  healthy.Sim("trace", {"on"});
  const ProcessResult result = healthy.RunCmd(words);
  EXPECT_NE(result.exit_code, 1) << result.out << result.err;
  return healthy.TraceLines();
}

// The 0-based count of replies read before the reply to the `nth` (0-based) request `command`.
int64_t ReplyIndex(const std::vector<std::string>& trace, int command, int nth) {
  int64_t replies = 0;
  int last_request = -1;
  for (const std::string& line : trace) {
    if (line.rfind("> ", 0) == 0) last_request = CommandOf(line);
    if (line.rfind("< ", 0) != 0) continue;
    if (last_request == command && nth-- == 0) return replies;
    ++replies;
  }
  ADD_FAILURE() << "no reply to command " << command;
  return -1;
}

// The 0-based count of reports before the `nth` request `command`.
int64_t ReportIndex(const std::vector<std::string>& trace, int command, int nth) {
  for (size_t index = 0; index < trace.size(); ++index) {
    if (trace[index].rfind("> ", 0) == 0 && CommandOf(trace[index]) == command && nth-- == 0) {
      return static_cast<int64_t>(index);
    }
  }
  ADD_FAILURE() << "no request " << command;
  return -1;
}

struct EarlyStopCase {
  std::string name;
  std::vector<std::string> fault;  // flashet-sim fault / set arguments
  std::string command;             // "fault" or "set"
  std::string line_ending;         // the last line of the output ends with this
};

void PrintTo(const EarlyStopCase& c, std::ostream* os) { *os << c.name; }

class EarlyStop : public ::testing::TestWithParam<EarlyStopCase> {};

TEST_P(EarlyStop, WithoutADeviceTheRunEndsWithCodeOne) {
  VirtualChip chip(kDevice);
  chip.Sim(GetParam().command, GetParam().fault);
  const ProcessResult result = chip.RunCmd({"-r", "-f", FlashFile(), "-e", EEPROMFile()});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_FALSE(lines.empty());
  const std::string& last = lines.back();
  ASSERT_GE(last.size(), GetParam().line_ending.size());
  EXPECT_EQ(last.substr(last.size() - GetParam().line_ending.size()), GetParam().line_ending)
      << result.out;
  EXPECT_FALSE(HasLine(result.out, "Beginning Chip Erase.")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Situations, EarlyStop,
    ::testing::Values(
        EarlyStopCase{"NoProgrammer", {"--no-programmer"}, "fault", "Programmer not found!"},
        EarlyStopCase{"NoChip", {"--no-chip"}, "fault", "Chip not found!"},
        EarlyStopCase{"UnknownSignature", {"--signature", "1E", "0F", "EE"}, "set", " not known."}),
    NameOfCase());

TEST(CmdFailure, MissingTransportLibraryEndsWithItsErrorOnStandardError) {
  // An install directory with the device database but without hidport/hidport.so.
  TempDir install;
  std::filesystem::create_directories(install.path() / "AVR");
  std::filesystem::copy_file(SimLibPath() + "AVR/devices.xml", install.path() / "AVR/devices.xml");
  const ProcessResult result =
      RunCmdWith({"-r", "-f", FlashFile()}, {{"FLASHET_LIBPATH", install.path().string() + "/"}});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const std::vector<std::string> lines = SplitLines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_EQ(lines[0].rfind("hidport library error! ", 0), 0u) << lines[0];
}

TEST(CmdFailure, EraseThatFailsEndsWithCodeTwoAfterTheRestOfTheRun) {
  VirtualChip chip(kDevice);
  chip.Sim("fault", {"--no-chip"});
  const ProcessResult result = chip.RunCmd({"-c", kDevice, "-r", "-B"});
  EXPECT_EQ(result.exit_code, 2) << result.out;
  EXPECT_EQ(CountLines(result.out, "Entering programming mode failed."), 2) << result.out;
}

TEST(CmdFailure, ClockThatCannotBeSetSkipsTheWriteAndEndsWithCodeTwo) {
  const std::vector<std::string> words{"-c", kDevice, "-f", FlashFile(), "-e", EEPROMFile()};
  const int64_t get_clock_reply = ReplyIndex(HealthyTrace(words), 0x12, 0);
  VirtualChip chip(kDevice);
  chip.Sim("fault", {"--lose-reply", std::to_string(get_clock_reply)});
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 2) << result.out;
  EXPECT_TRUE(HasLine(result.out, "Setting SPI frequency failed!")) << result.out;
  EXPECT_FALSE(HasLine(result.out, "Writing Flash ")) << result.out;
  // The run went on with the EEPROM.
  EXPECT_TRUE(HasLine(result.out, "EEPROM memory verification succeded.")) << result.out;
  EXPECT_EQ(chip.Show("flash").rfind("0 of", 0), 0u);
}

TEST(CmdFailure, ClockThatCannotBeSetBeforeAReadStillReads) {
  VirtualChip chip(kDevice);
  chip.Sim("load", {"--flash", FlashFile()});
  const std::string out = chip.file("read.hex");
  const std::vector<std::string> words{"-c", kDevice, "-F", out};
  chip.Sim("fault", {"--lose-reply", std::to_string(ReplyIndex(HealthyTrace(words), 0x12, 0))});
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_TRUE(HasLine(result.out, "Setting SPI frequency failed!")) << result.out;
  EXPECT_EQ(FirstDifference(*LoadHex(out), *LoadHex(FlashFile())), std::nullopt);
}

TEST(CmdFailure, WriteCutShortEndsWithCodeTwoWithoutVerification) {
  const std::vector<std::string> words{"-c", kDevice, "-f", FlashFile()};
  const int64_t first_page_load = ReportIndex(HealthyTrace(words), 0x08, 0);
  VirtualChip chip(kDevice);
  chip.Sim("fault", {"--unplug-after", std::to_string(first_page_load + 5)});
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 2) << result.out;
  EXPECT_FALSE(HasLine(result.out, "Flash memory verification succeded.")) << result.out;
  EXPECT_EQ(result.out.find("differs from file content"), std::string::npos) << result.out;
  EXPECT_NE(FirstDifference(*chip.Flash(), *LoadHex(FlashFile())), std::nullopt);
}

TEST(CmdFailure, ReadBackThatFailsEndsWithCodeTwoWithoutAVerificationMessage) {
  const std::vector<std::string> words{"-c", kDevice, "-f", FlashFile()};
  // The third entry into programming mode is the read-back's: the first is the check of the
  // chip before anything changes, the second the write's.
  const int64_t read_back_entry = ReplyIndex(HealthyTrace(words), 0x01, 2);
  VirtualChip chip(kDevice);
  chip.Sim("fault", {"--lose-reply", std::to_string(read_back_entry)});
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 2) << result.out;
  EXPECT_TRUE(HasLine(result.out, "Entering programming mode failed.")) << result.out;
  EXPECT_FALSE(HasLine(result.out, "Flash memory verification succeded.")) << result.out;
  EXPECT_EQ(result.out.find("differs from file content"), std::string::npos) << result.out;
  EXPECT_EQ(FirstDifference(*chip.Flash(), *LoadHex(FlashFile())), std::nullopt);
}

TEST(CmdFailure, ReadBackBlockFailureEndsWithCodeTwoAndTheRunGoesOn) {
  VirtualChip chip(kDevice);
  // The write reads nothing, so the first block read is the verification's.
  chip.Sim("fault", {"--fail-read-block", "0"});
  const ProcessResult result = chip.RunCmd({"-c", kDevice, "-f", FlashFile(), "-e", EEPROMFile()});
  EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
  EXPECT_TRUE(HasLine(result.out, "Reading Flash failed!")) << result.out;
  EXPECT_FALSE(HasLine(result.out, "Flash memory verification succeded.")) << result.out;
  EXPECT_TRUE(result.err.empty()) << result.err;
  // The EEPROM step after it still ran and verified.
  EXPECT_TRUE(HasLine(result.out, "EEPROM memory verification succeded.")) << result.out;
}

struct ReadFailureCase {
  std::string name;
  std::string read_option;
  std::vector<std::string> fault;
  std::string error;  // standard error, empty when the core's messages are all
};

void PrintTo(const ReadFailureCase& c, std::ostream* os) { *os << c.name; }

class ReadFailure : public ::testing::TestWithParam<ReadFailureCase> {};

TEST_P(ReadFailure, EndsTheRunWithCodeOneAndNoFile) {
  VirtualChip chip(kDevice);
  chip.Sim("fault", GetParam().fault);
  const std::string out = chip.file("read.hex");
  const ProcessResult result =
      chip.RunCmd({"-c", kDevice, GetParam().read_option, out, "-e", EEPROMFile()});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err, GetParam().error);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(HasLine(result.out, "Writing EEPROM.")) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, ReadFailure,
    ::testing::Values(
        ReadFailureCase{"FlashBlock", "-F", {"--fail-read-block", "2"}, "Reading Flash failed!\n"},
        ReadFailureCase{"EEPROMBlock", "-E", {"--fail-read-block", "0"}, "Reading EEPROM failed!\n"},
        ReadFailureCase{"FlashNoChip", "-F", {"--no-chip"}, ""}),
    NameOfCase());

}  // namespace
}  // namespace flashet::test
