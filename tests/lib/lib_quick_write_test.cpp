// QuickWriteFlash as the IDE plug-in calls it, from the plain C host (a process without Qt of its
// own) on the offscreen platform, its message boxes headless: each box's text lands on standard
// error, so what the user would have seen is checked together with the chip.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/link.h"
#include "gui/reg_settings.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

struct QuickWriteCase {
  std::string name;
  std::string file;    // "firmware", "missing" or "malformed"
  std::string device;
  bool verify = true;
  bool no_programmer = false;
  std::string box;     // the one message box expected ("" = none at all)
  bool written = false;
};

class QuickWrite : public ::testing::TestWithParam<QuickWriteCase> {};

TEST_P(QuickWrite, ShowsOnlyWhatTheUserNeedsAndWritesOnlyAWholeFile) {
  const QuickWriteCase& c = GetParam();
  const VirtualChip chip("ATmega328P");
  std::string file = Firmware("atmega328p_blink.hex");
  if (c.file == "missing") file = chip.file("missing.hex");
  if (c.file == "malformed") {
    file = chip.file("malformed.hex");
    std::ofstream(file) << ":100000000C9434000C943E000C943E000C943E0082\n:10001000ZZ\n:00000001FF\n";
  }
  if (c.no_programmer) chip.Fault("--no-programmer");
  gui::WriteIntSetting(21, 5);  // the window's stored clock: 560 kHz

  EnvironmentChanges environment = chip.Environment();
  environment["QT_QPA_PLATFORM"] = "offscreen";
  environment["FLASHET_HEADLESS"] = "1";
  const ProcessResult host =
      RunProcess(FLASHET_LIB_C_HOST,
                 {SimLibPath() + "FlashetLib.so", "quick-write", file, c.device, "0x101",
                  c.verify ? "1" : "0x100"},
                 environment);
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;

  // Standard error also carries Qt's own notes about the offscreen platform; the rest are boxes.
  std::vector<std::string> boxes;
  for (const std::string& line : SplitLines(host.err)) {
    const bool qt_note = line.rfind("qt.", 0) == 0 || line.rfind("QStandardPaths:", 0) == 0 ||
                         line.rfind("This plugin does not support", 0) == 0;
    if (!qt_note && !line.empty()) boxes.push_back(line);
  }
  if (c.box.empty()) {
    EXPECT_TRUE(boxes.empty()) << host.err;
  } else {
    ASSERT_EQ(boxes.size(), 1u) << host.err;
    EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
  }
  const auto flash = chip.Flash();
  if (c.written) {
    EXPECT_EQ(FirstDifference(*LoadHex(file), *flash), std::nullopt);
    EXPECT_EQ(chip.Show("clock"), "5");
  } else {
    EXPECT_EQ(flash->GetSize() == 0 || FirstDifference(*flash, TVTXHexFile()) == std::nullopt,
              true);
  }
}

INSTANTIATE_TEST_SUITE_P(
    LibQuickWriteFlash, QuickWrite,
    ::testing::Values(
        QuickWriteCase{"VerifiedWriteShowsNothing", "firmware", "ATmega328P", true, false, "", true},
        QuickWriteCase{"UnverifiedWriteShowsNothing", "firmware", "atmega328p", false, false, "",
                       true},
        QuickWriteCase{"MissingFile", "missing", "ATmega328P", true, false, "does not exist!",
                       false},
        QuickWriteCase{"MalformedFileNamesTheLine", "malformed", "ATmega328P", true, false,
                       "malformed.hex", false},
        QuickWriteCase{"UnknownDeviceShowsNothing", "firmware", "ATmega9999", true, false, "",
                       false},
        QuickWriteCase{"NoProgrammerShowsNothing", "firmware", "ATmega328P", true, true, "",
                       false}),
    NameOfCase());

// Only the low byte of each Boolean slot counts, whatever the bytes above it hold: a host passing
// 0x100 asks for neither the erase nor the verification, and the wire shows neither (no chip
// erase, the EEPROM kept; no flash read). The file is written either way.
struct SlotCase {
  std::string name;
  std::string erase;   // the 32-bit slots as the host passes them
  std::string verify;
  bool erases = false;
  bool verifies = false;
};

class QuickWriteSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(QuickWriteSlots, OnlyTheLowByteAsksForEraseAndVerification) {
  const SlotCase& c = GetParam();
  const VirtualChip chip("ATmega328P");
  const std::string eeprom_file = chip.file("eeprom.hex");
  std::ofstream(eeprom_file) << ":04000000DEADBEEFC4\n:00000001FF\n";
  chip.Sim("load", {"--eeprom", eeprom_file});
  const auto eeprom_before = chip.EEPROM();
  chip.StartTrace();

  EnvironmentChanges environment = chip.Environment();
  environment["QT_QPA_PLATFORM"] = "offscreen";
  environment["FLASHET_HEADLESS"] = "1";
  const std::string file = Firmware("atmega328p_blink.hex");
  const ProcessResult host = RunProcess(
      FLASHET_LIB_C_HOST,
      {SimLibPath() + "FlashetLib.so", "quick-write", file, "ATmega328P", c.erase, c.verify},
      environment);
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;

  EXPECT_EQ(chip.CountRequests(CMD_CHIP_ERASE) > 0, c.erases);
  EXPECT_EQ(FirstDifference(*eeprom_before, *chip.EEPROM()) == std::nullopt, !c.erases);
  EXPECT_EQ(chip.CountRequests(CMD_READ_FLASH) > 0, c.verifies);
  EXPECT_EQ(FirstDifference(*LoadHex(file), *chip.Flash()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    LibQuickWriteFlash, QuickWriteSlots,
    ::testing::Values(SlotCase{"HighBytesAloneAreFalse", "0x100", "0x100", false, false},
                      SlotCase{"LowByteSetIsTrue", "0xFFFFFF01", "0x101", true, true},
                      SlotCase{"EraseWithoutVerification", "1", "0xFF00", true, false}),
    NameOfCase());

}  // namespace
}  // namespace flashet::test

namespace flashet::test {
namespace {

// The plug-in's pattern in a host without Qt of its own: twenty rounds of load, QuickWriteFlash
// (a Qt application and progress window each time), unload. Every round programs the chip and
// starts as a fresh library; the host checks both and that the library really went.
TEST(LibLoadUnloadWithWindows, TwentyQuickWriteRoundsInOneProcess) {
  const VirtualChip chip("ATtiny85");
  const std::string flash = Firmware("attiny85_blink.hex");
  EnvironmentChanges environment = chip.Environment();
  environment["QT_QPA_PLATFORM"] = "offscreen";
  environment["FLASHET_HEADLESS"] = "1";
  const ProcessResult host = RunProcess(
      FLASHET_LIB_C_HOST, {SimLibPath() + "FlashetLib.so", "rounds", "20", flash, "ATtiny85"},
      environment);
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;
  EXPECT_EQ(CountLines(host.out, "ROUND 19"), 1) << host.out;
  EXPECT_EQ(FirstDifference(*LoadHex(flash), *chip.Flash()), std::nullopt);
}

}  // namespace
}  // namespace flashet::test
