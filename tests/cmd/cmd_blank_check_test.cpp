// --blank-check on virtual chips: each memory's line names its first byte other than 0xFF, the
// exit code is 2 when one is not blank, and the check runs after the run's erase and writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

struct BlankCase {
  std::string name;
  std::vector<std::string> before;  // a run of its own first; "EEPROM" stands for a one-byte image
  std::vector<std::string> words;   // before --blank-check, in the same run
  int exit_code = 0;
  std::vector<std::string> lines;
};

void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class CmdBlankCheck : public ::testing::TestWithParam<BlankCase> {};

TEST_P(CmdBlankCheck, NamesTheFirstNonBlankByteOfEachMemory) {
  const BlankCase& c = GetParam();
  VirtualChip chip("ATmega328P");
  // 0x5A at EEPROM address 0x123: neither the first byte nor the first block.
  TVTXHexFile eeprom;
  eeprom.SetByte(0x5A, 0x123);
  const std::string eeprom_file = chip.file("one-byte.eep");
  eeprom.SaveToFile(eeprom_file);

  const auto with_files = [&](const std::vector<std::string>& given) {
    std::vector<std::string> words;
    for (const std::string& word : given) words.push_back(word == "EEPROM" ? eeprom_file : word);
    return words;
  };
  if (!c.before.empty()) {
    const ProcessResult written = chip.RunCmd(with_files(c.before));
    ASSERT_EQ(written.exit_code, 0) << written.out << written.err;
  }
  std::vector<std::string> words = with_files(c.words);
  words.push_back("--blank-check");
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(result.out, line)) << line << "\n" << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Chips, CmdBlankCheck,
    ::testing::Values(
        BlankCase{"NewChip", {}, {}, 0, {"Flash is blank.", "EEPROM is blank."}},
        BlankCase{"AfterFlashWrite",
                  {},
                  {"-f", Firmware("atmega328p_blink.hex")},
                  2,
                  {"Flash is not blank: first byte 0x0C at address 0x0000.", "EEPROM is blank."}},
        BlankCase{"AfterEEPROMWrite",
                  {},
                  {"-c", "ATmega328P", "-e", "EEPROM"},
                  2,
                  {"Flash is blank.", "EEPROM is not blank: first byte 0x5A at address 0x0123."}},
        BlankCase{"AfterEraseOfAWrittenChip",
                  {"-f", Firmware("atmega328p_blink.hex"), "-e", "EEPROM"},
                  {"-r"},
                  0,
                  {"Flash is blank.", "EEPROM is blank."}}),
    [](const auto& param_info) { return param_info.param.name; });

// A read that cannot happen is no answer about the chip: code 1, and no memory is called blank.
TEST(CmdBlankCheckFailure, WithoutAChipTheRunStopsWithCodeOne) {
  VirtualChip chip("ATmega328P");
  chip.Sim("fault", {"--no-chip"});
  const ProcessResult result = chip.RunCmd({"-c", "ATmega328P", "--blank-check"});
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(result.out.find("blank."), std::string::npos) << result.out;
}

}  // namespace
}  // namespace flashet::test
