// The serial number: where it lands in the chip, and every check that refuses it before the
// chip is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"

namespace flashet::test {
namespace {

// Runs the program with serial number options and checks either the bytes that reach the chip or
// the message that refuses the number. The placement suite lays the expected bytes over the file
// images and compares both memories, so a stray byte in the other memory shows as well. The
// refusal suite adds an erase and an EEPROM write to its command lines and expects neither to
// happen. Both tables probe the limits of the address range from their own side, so a change to
// the range check has to be matched in both.
enum class Where { kFlash, kEEPROM };

struct PlacementCase {
  std::string name;
  std::vector<std::string> serial_words;
  // These two flags choose the files to write. A serial number reaches the chip only if its own
  // memory is being written.
  bool write_flash;
  bool write_eeprom;
  Where where;
  int64_t address;
  std::vector<uint8_t> bytes;  // expected at `address` in `where`; empty: no serial anywhere
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class SerialPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SerialPlacement, LandsLeastSignificantByteFirstAndTheRestIsTheFile) {
  const PlacementCase& c = GetParam();
  VirtualChip chip("ATmega328P");
  const std::string flash_file = Firmware("atmega328p_blink.hex");
  const std::string eeprom_file = Firmware("atmega328p_blink.eep.hex");
  std::vector<std::string> words = c.serial_words;
  if (c.write_flash) words.insert(words.end(), {"-f", flash_file});
  if (c.write_eeprom) words.insert(words.end(), {"-e", eeprom_file});

  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;

  // A memory the run does not write is expected to stay as blank as the new chip, which the empty
  // image stands for.
  auto expected_flash = c.write_flash ? LoadHex(flash_file) : std::make_unique<TVTXHexFile>();
  auto expected_eeprom = c.write_eeprom ? LoadHex(eeprom_file) : std::make_unique<TVTXHexFile>();
  // A reference, so the loop changes the expected image itself. With no expected bytes the loop
  // does nothing and the file alone must match.
  TVTXHexFile& target = c.where == Where::kFlash ? *expected_flash : *expected_eeprom;
  for (size_t index = 0; index < c.bytes.size(); ++index) {
    // For 1234 at 0x10 this puts 0x34 at 0x10, 0x12 at 0x11 and zeros at 0x12 and 0x13.
    target.SetByte(c.bytes[index], c.address + static_cast<int64_t>(index));
  }
  EXPECT_EQ(FirstDifference(*chip.Flash(), *expected_flash), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip.EEPROM(), *expected_eeprom), std::nullopt);
}

// -t makes the number two bytes instead of four and -m sends it to EEPROM. The last allowed
// address leaves the final byte of the memory free: 0x7FFB + 4 = 0x7FFF is below 0x8000, and 0x3FD
// + 2 = 0x3FF is below 0x400.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialPlacement,
    ::testing::Values(
        PlacementCase{"EEPROM32Bit", {"-w", "10", "-n", "1234", "-m"}, false, true,
                      Where::kEEPROM, 0x10, {0x34, 0x12, 0x00, 0x00}},
        PlacementCase{"EEPROM16BitAtTheLastAllowedAddress",
                      {"-m", "-t", "-w", "3FD", "-n", "BEEF"}, true, true, Where::kEEPROM, 0x3FD,
                      {0xEF, 0xBE}},
        PlacementCase{"FlashInsideTheProgram", {"-t", "-n", "beef", "-w", "100"}, true, false,
                      Where::kFlash, 0x100, {0xEF, 0xBE}},
        PlacementCase{"FlashBeyondTheFileAtTheLastAllowedAddress",
                      {"-w", "7FFB", "-n", "DEADBEEF"}, true, true, Where::kFlash, 0x7FFB,
                      {0xEF, 0xBE, 0xAD, 0xDE}},
        PlacementCase{"FlashSerialWithoutAFlashWrite", {"-w", "10", "-n", "1234"}, false, true,
                      Where::kFlash, 0, {}},
        PlacementCase{"EEPROMSerialWithoutAnEEPROMWrite", {"-w", "10", "-n", "1234", "-m"}, true,
                      false, Where::kEEPROM, 0, {}}),
    NameOfCase());

struct RefusalCase {
  std::string name;
  std::vector<std::string> serial_words;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SerialRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SerialRefusal, EndsTheRunWithCodeOneBeforeEraseOrWrite) {
  VirtualChip chip("ATmega328P");
  std::vector<std::string> words = GetParam().serial_words;
  // Both additions would change the chip if the check came too late. No Flash is written here, yet
  // a bad Flash address must still be refused.
  words.insert(words.end(), {"-r", "-e", Firmware("atmega328p_blink.eep.hex")});
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_FALSE(lines.empty());
  // The refusal has to be the last line, so no later step may print anything.
  EXPECT_EQ(lines.back(), GetParam().message) << result.out;
  EXPECT_EQ(CountLines(result.out, GetParam().message), 1);
  EXPECT_FALSE(HasLine(result.out, "Beginning Chip Erase.")) << result.out;
  // rfind with position 0 is a prefix test: the report must start with "0 of", so the EEPROM is
  // still blank.
  EXPECT_EQ(chip.Show("eeprom").rfind("0 of", 0), 0u);
}

// The first addresses refused are those where address plus length reaches the memory size: 0x7FFC
// + 4 = 0x8000, 0x3FE + 2 = 0x400. FFFFFFFE + 4 would wrap to 2 in 32 bits and look valid, so the
// sum needs more width. 100000000 is one more than 32 bits can hold, and 10000 one more than 16
// bits can.
INSTANTIATE_TEST_SUITE_P(
    Checks, SerialRefusal,
    ::testing::Values(
        RefusalCase{"PrefixedAddress", {"-w", "0x10", "-n", "1"},
                    "Serial number address in wrong format."},
        RefusalCase{"AddressBeyond32Bits", {"-w", "100000000", "-n", "1"},
                    "Serial number address in wrong format."},
        RefusalCase{"NoValue", {"-w", "10"}, "Serial number value not specified, use -n option."},
        RefusalCase{"ValueNotHex", {"-w", "10", "-n", "12G4"}, "Serial number in wrong format."},
        RefusalCase{"ValueExceeds16Bits", {"-t", "-w", "10", "-n", "10000"},
                    "Serial number value exceeds type range."},
        RefusalCase{"EndsAtTheLastFlashByte", {"-w", "7FFC", "-n", "1"},
                    "Serial number address out of Flash memory range."},
        RefusalCase{"AddressWouldWrapAround", {"-w", "FFFFFFFE", "-n", "1"},
                    "Serial number address out of Flash memory range."},
        RefusalCase{"EndsAtTheLastEEPROMByte", {"-m", "-t", "-w", "3FE", "-n", "1"},
                    "Serial number address out of EEPROM memory range."},
        RefusalCase{"EEPROM32BitTooHigh", {"-m", "-w", "3FC", "-n", "1"},
                    "Serial number address out of EEPROM memory range."}),
    NameOfCase());

}  // namespace
}  // namespace flashet::test
