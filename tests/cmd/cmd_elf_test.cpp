// AVR ELF executables wherever FlashetCmd takes a file to write: the chip programmed from
// avr-gcc's .elf holds exactly what it holds when programmed from avr-objcopy's Intel HEX of the
// same build; an ELF of another machine, or one without data for the memory, stops the run
// before the chip is touched.
#include <gtest/gtest.h>

#include <fstream>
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

struct OtherDeviceCase {
  std::string name;
  std::vector<std::string> words;  // "ELF" stands for a build for the ATtiny85
};

void PrintTo(const OtherDeviceCase& c, std::ostream* os) { *os << c.name; }

class ElfForAnotherDevice : public ::testing::TestWithParam<OtherDeviceCase> {};

// avr-gcc names the device it built for; that build is refused on an ATmega328P whether the
// device was named or identified, and the chip keeps what it held.
TEST_P(ElfForAnotherDevice, IsRefusedWithOneLineNamingBoth) {
  VirtualChip chip("ATmega328P");
  TVTXHexFile old;
  for (int64_t address = 0; address < 256; ++address) {
    old.SetByte(static_cast<uint8_t>(address ^ 0x5A), address);
  }
  old.SaveToFile(chip.file("old.hex"));
  chip.Sim("load", {"--flash", chip.file("old.hex")});
  chip.Sim("load", {"--eeprom", chip.file("old.hex")});
  const auto flash_before = chip.Flash();
  const auto eeprom_before = chip.EEPROM();

  const std::string elf = Firmware("attiny85_blink.elf");
  std::vector<std::string> words;
  for (const std::string& word : GetParam().words) words.push_back(word == "ELF" ? elf : word);
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(result.err, "File '" + elf + "' is built for attiny85, not for ATmega328P!\n");
  EXPECT_EQ(FirstDifference(*chip.Flash(), *flash_before), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip.EEPROM(), *eeprom_before), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ElfForAnotherDevice,
    ::testing::Values(OtherDeviceCase{"FlashOnTheNamedDevice", {"-c", "ATmega328P", "-f", "ELF"}},
                      OtherDeviceCase{"FlashOnTheIdentifiedDevice", {"-f", "ELF"}},
                      OtherDeviceCase{"EEPROMOnTheNamedDevice", {"-c", "ATmega328P", "-e", "ELF"}},
                      OtherDeviceCase{"EEPROMOnTheIdentifiedDevice", {"-e", "ELF"}}),
    NameOfCase{});

// A file cut short before its section headers (they come last) still holds whole segments: its
// flash is programmed as before, with nothing to tell the device by.
TEST(CmdElf, WithoutSectionHeadersTheSegmentsAreProgrammed) {
  VirtualChip chip("ATmega328P");
  const std::string whole = ReadFile(Firmware("atmega328p_data.elf"));
  ASSERT_GT(whole.size(), 0x24u);
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(whole[at])); };
  const uint32_t section_headers = byte(0x20) | byte(0x21) << 8 | byte(0x22) << 16 | byte(0x23) << 24;
  ASSERT_LT(section_headers, whole.size());
  const std::string cut = chip.file("cut.elf");
  std::ofstream(cut, std::ios::binary) << whole.substr(0, section_headers);

  const ProcessResult run = chip.RunCmd({"-c", "ATmega328P", "-f", cut});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(FirstDifference(*chip.Flash(), *LoadHex(Firmware("atmega328p_data.hex"))),
            std::nullopt);
}

}  // namespace
}  // namespace flashet::test
