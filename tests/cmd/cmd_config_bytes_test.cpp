// Fuse and lock bytes from the command line, end to end on virtual chips: written after the
// memories and read back, protected and unlisted values refused before the chip is touched, and
// --read-config's lines as a script parses them. The chip's own state is the judge.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"
#include "transport/command_report.h"

namespace flashet::test {
namespace {

constexpr uint8_t kChipErase = 0x06;
constexpr uint8_t kSPIInstruction = 0x02;
constexpr uint8_t kWriteLock = 0x0B;

// ISP instructions that program (0xAC: erase, fuse and lock writes); reads of the chip's present
// fuse bytes, which judge a value, change nothing.
int CountIspWrites(const VirtualChip& chip) {
  int count = 0;
  for (const TracedReport& report : chip.Trace()) {
    if (report.direction == '>' && report.bytes[1] == kSPIInstruction && report.bytes[2] == 0xAC) {
      ++count;
    }
  }
  return count;
}

// Index of the first line equal to `line`, or lines.size().
size_t LineIndex(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(CmdConfigBytes, FusesAndLockFollowTheMemoriesAndAreReadBack) {
  VirtualChip chip("ATmega328P");
  const ProcessResult result = chip.RunCmd({"--lock", "3C", "--fuses", "E2:D9:FD", "-f",
                                            Firmware("atmega328p_blink.hex")});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(chip.Show("fuses"), "E2 D9 FD");
  EXPECT_EQ(chip.Show("lock"), "3C");
  const std::vector<std::string> lines = SplitLines(result.out);
  const size_t flash = LineIndex(lines, "Flash memory verification succeded.");
  const size_t fuses = LineIndex(lines, "Fuse bits verified.");
  const size_t lock = LineIndex(lines, "Lock bits verified.");
  EXPECT_LT(flash, fuses) << result.out;
  EXPECT_LT(fuses, lock) << result.out;
  EXPECT_LT(lock, lines.size()) << result.out;
  EXPECT_TRUE(HasLine(result.out, "Writing fuse byte (extended): 0xFD.")) << result.out;
}

TEST(CmdConfigBytes, FuseBytesLeftOutKeepWhatTheChipHolds) {
  VirtualChip chip("ATmega328P");
  chip.Sim("set", {"--fuses", "62", "D1", "FC"});
  const ProcessResult result = chip.RunCmd({"-c", "ATmega328P", "--fuses", "0xff"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(chip.Show("fuses"), "FF D1 FC");
}

struct RefusalCase {
  std::string name;
  std::string device;
  std::vector<std::string> words;
  std::string error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Refused values stop the run with one line and code 1 before anything reaches the chip beyond
// the reads that judge it: no erase, no programming instruction, no lock write, whatever else
// the run asked for.
TEST_P(Refusal, StopsBeforeTheChipIsChanged) {
  const RefusalCase& c = GetParam();
  VirtualChip chip(c.device);
  const std::string fuses_before = chip.Show("fuses");
  chip.StartTrace();
  std::vector<std::string> words = {"-r", "-f", Firmware("atmega328p_blink.hex")};
  words.insert(words.end(), c.words.begin(), c.words.end());
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err, c.error + "\n");
  EXPECT_EQ(chip.CountRequests(kChipErase), 0);
  EXPECT_EQ(CountIspWrites(chip), 0);
  EXPECT_EQ(chip.CountRequests(kWriteLock), 0);
  EXPECT_EQ(chip.Show("flash").rfind("0 of", 0), 0u);
  EXPECT_EQ(chip.Show("fuses"), fuses_before);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Refusal,
    ::testing::Values(
        RefusalCase{"ResetDisabled", "ATmega328P", {"--fuses", "62:59"},
                    "Fuse byte (high) 0x59 would change fuse bit RSTDISBL, which must not be "
                    "changed!"},
        RefusalCase{"DebugWire", "ATmega328P", {"--fuses", "62:99:FF"},
                    "Fuse byte (high) 0x99 would change fuse bit DWEN, which must not be changed!"},
        RefusalCase{"SerialProgrammingOff", "ATmega328P", {"--lock", "FF", "--fuses", "62:F9"},
                    "Fuse byte (high) 0xF9 would change fuse bit SPIEN, which must not be "
                    "changed!"},
        RefusalCase{"TinySerialProgrammingOff", "ATtiny85", {"--fuses", "62:FF"},
                    "Fuse byte (high) 0xFF would change fuse bit SPIEN, which must not be "
                    "changed!"},
        RefusalCase{"MoreBytesThanTheDevice", "ATtiny13", {"--fuses", "6A:FF:FF"},
                    "ATtiny13 has 2 fuse bytes; --fuses gave 3."},
        RefusalCase{"FourBytes", "ATmega328P", {"--fuses", "62:D9:FF:FF"},
                    "ATmega328P has 3 fuse bytes; --fuses gave 4."},
        RefusalCase{"NotHexadecimal", "ATmega328P", {"--fuses", "E2:XY"},
                    "Fuse bytes (--fuses E2:XY) in wrong format."},
        RefusalCase{"EmptyByte", "ATmega328P", {"--fuses", "E2::FF"},
                    "Fuse bytes (--fuses E2::FF) in wrong format."},
        RefusalCase{"LockTooLarge", "ATmega328P", {"--lock", "100"},
                    "Lock byte (--lock 100) in wrong format."}),
    NameOfCase{});

// A value that no list of the device data holds, with the fuse editor's text. The shipped data
// lists every value of its lists, so the run reads a copy whose SUT_CKSEL lacks 0x3F.
TEST(CmdConfigBytes, ValueNoListHoldsIsRefusedWithTheEditorsText) {
  VirtualChip chip("ATmega328P");
  chip.StartTrace();
  TempDir install;
  std::filesystem::create_directories(install.path() / "AVR");
  std::filesystem::create_directory_symlink(SimLibPath() + "hidport", install.path() / "hidport");
  std::ifstream in(SimLibPath() + "AVR/devices.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string devices = text.str();
  const size_t device = devices.find("<NAME>ATmega328P</NAME>");
  const std::string entry = "<VALUE V=\"0x3F\"";
  const size_t start = devices.find(entry, device);
  ASSERT_NE(start, std::string::npos);
  devices.erase(start, devices.find("/>", start) + 2 - start);
  std::ofstream(install.path() / "AVR/devices.xml") << devices;

  const ProcessResult result =
      RunCmdWith({"--fuses", "7F"}, {{"FLASHET_LIBPATH", install.path().string() + "/"},
                                     {"FLASHET_SIM_CHIP", chip.folder()}});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err, "Value 0x3F for fuse bit SUT_CKSEL is invalid!\n");
  EXPECT_EQ(chip.CountRequests(kSPIInstruction), 0);
  EXPECT_EQ(chip.Show("fuses"), "62 D9 FF");
}

// Lock mode 3 keeps the fuses as they are, as a real chip does: the read-back tells.
TEST(CmdConfigBytes, FuseReadBackThatDiffersFailsWithTheEditorsTextsAndLeavesTheLockAlone) {
  VirtualChip chip("ATmega328P");
  chip.Sim("set", {"--lock", "FC"});
  const ProcessResult result = chip.RunCmd({"--fuses", "E2", "--lock", "C0"});
  EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
  EXPECT_TRUE(HasLine(result.out, "Fuse bits (low) do not match. Expected 0xE2, read 0x62."))
      << result.out;
  EXPECT_TRUE(HasLine(result.out, "Fuse bits do not match!")) << result.out;
  EXPECT_TRUE(HasLine(result.out, "Lock bits are not written: an earlier step failed."));
  EXPECT_EQ(chip.Show("lock"), "FC");
}

// Lock bits are only ever programmed further; unprogramming them needs an erase.
TEST(CmdConfigBytes, LockReadBackThatDiffersFailsWithCodeTwo) {
  VirtualChip chip("ATmega328P");
  chip.Sim("set", {"--lock", "3E"});
  const ProcessResult result = chip.RunCmd({"--lock", "FF"});
  EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
  EXPECT_TRUE(HasLine(result.out, "Lock bits do not match. Expected 0xFF, read 0xFE."))
      << result.out;
  EXPECT_TRUE(HasLine(result.out, "Lock bits do not match!")) << result.out;
}

// Bits no field owns read 1 on a chip whatever was written; they do not fail the read-back.
TEST(CmdConfigBytes, BitsNoFieldOwnsAreNotCompared) {
  VirtualChip chip("ATmega328P");
  const ProcessResult result = chip.RunCmd({"--fuses", "62:D9:05", "--lock", "3C"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(chip.Show("fuses"), "62 D9 FD");
}

TEST(CmdConfigBytes, WithoutAProgrammerTheWriteFailsWithCodeTwo) {
  const ProcessResult result =
      RunCmdWith({"-c", "ATmega328P", "--fuses", "62:D9:FF"}, {{"FLASHET_LIBPATH", SimLibPath()}});
  EXPECT_EQ(result.exit_code, 2) << result.out << result.err;
  EXPECT_TRUE(HasLine(result.out, "Programmer not found!")) << result.out;
}

// NAME = text (0xVALUE), the form a script reads.
std::map<std::string, std::string> ConfigLines(const std::string& out) {
  std::map<std::string, std::string> values;
  static const std::regex kLine(R"(^(\S+(?: \S+)?) = (.*)$)");
  for (const std::string& line : SplitLines(out)) {
    std::smatch match;
    if (std::regex_match(line, match, kLine)) values[match[1]] = match[2];
  }
  return values;
}

TEST(CmdConfigBytes, ReadConfigPrintsBytesAndEveryFieldForAScript) {
  VirtualChip chip("ATmega328P");
  chip.Sim("set", {"--fuses", "E2", "D1", "FD", "--lock", "2C"});
  const ProcessResult result = chip.RunCmd({"--read-config"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  const std::map<std::string, std::string> values = ConfigLines(result.out);
  EXPECT_EQ(values.at("Device"), "ATmega328P");
  EXPECT_EQ(values.at("Signature"), "0x1E 0x95 0x0F");
  EXPECT_EQ(values.at("Fuse low"), "0xE2");
  EXPECT_EQ(values.at("Fuse high"), "0xD1");
  EXPECT_EQ(values.at("Fuse extended"), "0xFD");
  EXPECT_EQ(values.at("Lock"), "0xEC");  // bits 7 and 6 have no cell: they read 1
  EXPECT_EQ(values.at("CKDIV8"), "Unprogrammed (0x80)");
  EXPECT_EQ(values.at("SUT_CKSEL"),
            "Int. RC Osc. 8 MHz; Start-up time PWRDWN/RESET: 6 CK/14 CK + 65 ms (0x22)");
  EXPECT_EQ(values.at("SPIEN"), "Programmed (0x00)");
  EXPECT_EQ(values.at("EESAVE"), "Programmed (0x00)");
  EXPECT_EQ(values.at("BODLEVEL"), "Brown-out detection at VCC=2.7 V (0x05)");
  EXPECT_EQ(values.at("LB"), "Further programming and verification disabled (0x00)");
  EXPECT_EQ(values.at("BLB1"), "SPM prohibited in Boot Section (0x20)");
  EXPECT_EQ(values.count("Fuse extended"), 1u);
}

TEST(CmdConfigBytes, ReadConfigOfATwoFuseDeviceWithTheDeviceNamed) {
  VirtualChip chip("ATtiny13");
  const ProcessResult result = chip.RunCmd({"-c", "attiny13", "--read-config"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  const std::map<std::string, std::string> values = ConfigLines(result.out);
  EXPECT_EQ(values.at("Device"), "ATtiny13");
  EXPECT_EQ(values.count("Fuse high"), 1u);
  EXPECT_EQ(values.count("Fuse extended"), 0u);
}

TEST(CmdConfigBytes, ReadConfigWithoutAChipEndsWithCodeOne) {
  VirtualChip chip("ATmega328P");
  chip.Fault("--no-chip");
  const ProcessResult result = chip.RunCmd({"-c", "ATmega328P", "--read-config"});
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_TRUE(HasLine(result.out, "Chip not found!")) << result.out;
  EXPECT_EQ(ConfigLines(result.out).count("Device"), 0u);
}

}  // namespace
}  // namespace flashet::test
