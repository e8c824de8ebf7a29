// AVR ELF executables wherever FlashetCmd takes a file to write: the chip programmed from
// avr-gcc's .elf holds exactly what it holds when programmed from avr-objcopy's Intel HEX of the
// same build; an ELF of another machine, or one without data for the memory, stops the run
// before the chip is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

struct ElfCase {
  std::string name;
  std::string device;
  std::string firmware;
};

void PrintTo(const ElfCase& c, std::ostream* os) { *os << c.name; }

class ElfLikeHex : public ::testing::TestWithParam<ElfCase> {};

TEST_P(ElfLikeHex, BothMemoriesMatchTheToolchainsHexByteForByte) {
  const ElfCase& c = GetParam();
  const std::string elf = Firmware(c.firmware + ".elf");
  VirtualChip from_elf(c.device);
  const ProcessResult run = from_elf.RunCmd({"-f", elf, "-e", elf});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(HasLine(run.out, "Flash memory verification succeded.")) << run.out;
  EXPECT_TRUE(HasLine(run.out, "EEPROM memory verification succeded.")) << run.out;

  VirtualChip from_hex(c.device);
  const ProcessResult hex_run = from_hex.RunCmd(
      {"-f", Firmware(c.firmware + ".hex"), "-e", Firmware(c.firmware + ".eep.hex")});
  ASSERT_EQ(hex_run.exit_code, 0) << hex_run.out << hex_run.err;

  EXPECT_EQ(FirstDifference(*from_elf.Flash(), *from_hex.Flash()), std::nullopt);
  EXPECT_EQ(FirstDifference(*from_elf.EEPROM(), *from_hex.EEPROM()), std::nullopt);
  // Something was programmed at all: both memories hold the build's data.
  EXPECT_GT(LoadHex(Firmware(c.firmware + ".hex"))->GetSize(), 0);
  EXPECT_GT(LoadHex(Firmware(c.firmware + ".eep.hex"))->GetSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, ElfLikeHex,
    ::testing::Values(ElfCase{"InitialisedDataAndEEMEM", "ATmega328P", "atmega328p_data"},
                      ElfCase{"Blink", "ATmega328P", "atmega328p_blink"},
                      ElfCase{"SmallPages", "ATtiny841", "attiny841_table"},
                      ElfCase{"FusesLockAndSignature", "ATmega328P", "atmega328p_fuses"}),
    NameOfCase{});

// The initialised data sits behind the code at its load address, not at its RAM address.
TEST(CmdElf, InitialisedDataLandsBehindTheCode) {
  VirtualChip chip("ATmega328P");
  ASSERT_EQ(chip.RunCmd({"-f", Firmware("atmega328p_data.elf")}).exit_code, 0);
  const auto flash = chip.Flash();
  const std::vector<uint8_t> steps = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8};
  bool found = false;
  for (int64_t address = 0; address + 12 <= flash->GetSize() && !found; ++address) {
    found = true;
    for (size_t i = 0; i < steps.size() && found; ++i) {
      found = flash->GetByte(address + static_cast<int64_t>(i)) == steps[i];
    }
  }
  EXPECT_TRUE(found);
}

struct RefusedCase {
  std::string name;
  std::vector<std::string> words;
  std::string error_start;
  std::string error_end;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedElf : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedElf, StopsWithOneLineBeforeTheChipIsTouched) {
  VirtualChip chip("ATmega328P");
  chip.StartTrace();
  std::vector<std::string> words = {"-r"};
  words.insert(words.end(), GetParam().words.begin(), GetParam().words.end());
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const std::vector<std::string> lines = SplitLines(result.err);
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_EQ(lines[0].rfind(GetParam().error_start, 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(GetParam().error_end)) << lines[0];
  EXPECT_TRUE(chip.Trace().empty());
}

#if defined(__x86_64__)
constexpr const char* kHostMachine = "x86-64 (machine 62)";
#elif defined(__aarch64__)
constexpr const char* kHostMachine = "AArch64 (machine 183)";
#else
constexpr const char* kHostMachine = "";
#endif

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedElf,
    ::testing::Values(
        RefusedCase{"HostProgram",
                    {"-f", StagedProgram("FlashetCmd")},
                    "File '" + StagedProgram("FlashetCmd") + "' is an ELF file for " + kHostMachine,
                    ", not for AVR!"},
        RefusedCase{"HostProgramAsEEPROM",
                    {"-e", StagedProgram("flashet-sim")},
                    "File '" + StagedProgram("flashet-sim") + "' is an ELF file for ",
                    ", not for AVR!"},
        RefusedCase{"NoEEPROMData",
                    {"-f", Firmware("atmega2560_tables.hex"), "-e", Firmware("atmega2560_tables.elf")},
                    "File '" + Firmware("atmega2560_tables.elf") + "' holds no EEPROM data!", ""}),
    NameOfCase{});

}  // namespace
}  // namespace flashet::test
