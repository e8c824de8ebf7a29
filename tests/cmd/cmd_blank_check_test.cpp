// --blank-check on virtual chips: each memory's line names its first byte other than 0xFF, the
// exit code is 2 when one is not blank, and the check runs after the run's erase and writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hex/vtx_hex_file.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

struct BlankCase {
  std::string name;
  // A run of its own first. "EEPROM" stands for a one-byte image; "FLASH_END" and "EEPROM_END"
  // for images whose only byte is the memory's last one.
  std::vector<std::string> before;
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
  // A check that stops one byte short of a memory's end sees these chips as blank.
  TVTXHexFile flash_end;
  flash_end.SetByte(0x00, 0x7FFF);
  const std::string flash_end_file = chip.file("flash-end.hex");
  flash_end.SaveToFile(flash_end_file);
  TVTXHexFile eeprom_end;
  eeprom_end.SetByte(0xA5, 0x3FF);
  const std::string eeprom_end_file = chip.file("eeprom-end.eep");
  eeprom_end.SaveToFile(eeprom_end_file);

  const std::map<std::string, std::string> files = {
      {"EEPROM", eeprom_file}, {"FLASH_END", flash_end_file}, {"EEPROM_END", eeprom_end_file}};
  const auto with_files = [&](const std::vector<std::string>& given) {
    std::vector<std::string> words;
    for (const std::string& word : given) {
      const auto file = files.find(word);
      words.push_back(file == files.end() ? word : file->second);
    }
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
                  {"Flash is blank.", "EEPROM is blank."}},
        BlankCase{"OnlyTheLastFlashByteWritten",
                  {"-c", "ATmega328P", "-f", "FLASH_END"},
                  {"-c", "ATmega328P"},
                  2,
                  {"Flash is not blank: first byte 0x00 at address 0x7FFF.", "EEPROM is blank."}},
        BlankCase{"OnlyTheLastEEPROMByteWritten",
                  {"-c", "ATmega328P", "-e", "EEPROM_END"},
                  {"-c", "ATmega328P"},
                  2,
                  {"Flash is blank.", "EEPROM is not blank: first byte 0xA5 at address 0x03FF."}}),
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
