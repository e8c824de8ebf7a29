// FlashetLib.so driven by a plain C program (flashet_lib_c_host.c) through dlopen and the
// header only, in the documented calling order, on a virtual ATmega328P. The host checks every
// result; this test checks the chip, the wire and the files from outside.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/link.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

std::string LibraryPath() { return SimLibPath() + "FlashetLib.so"; }

ProcessResult RunHost(const VirtualChip& chip, const std::vector<std::string>& words) {
  std::vector<std::string> arguments = {LibraryPath()};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return RunProcess(FLASHET_LIB_C_HOST, arguments, chip.Environment());
}

bool HasLine(const std::string& output, const std::string& line) {
  return CountLines(output, line) > 0;
}

TEST(LibCHost, CallingOrderProgramsVerifiesAndRoundTripsTheChip) {
  const VirtualChip chip("ATmega328P");
  chip.StartTrace();
  const std::string flash = Firmware("atmega328p_blink.hex");
  const std::string eeprom = Firmware("atmega328p_blink.eep.hex");

  const ProcessResult host = RunHost(chip, {"program", flash, eeprom, chip.file("")});
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;
  EXPECT_TRUE(HasLine(host.out, "DONE")) << host.out;
  EXPECT_TRUE(HasLine(host.out, "SIGNATURE 1E 95 0F")) << host.out;
  EXPECT_TRUE(HasLine(host.out, "DEVICE ATmega328P")) << host.out;
  EXPECT_EQ(host.out.find("BAD-PROGRESS"), std::string::npos) << host.out;

  // Erase then write: the chip holds exactly the file, and the file read back holds the chip.
  const auto file_image = LoadHex(flash);
  const auto chip_flash = chip.Flash();
  EXPECT_EQ(FirstDifference(*file_image, *chip_flash), std::nullopt);
  const auto read_back = LoadHex(chip.file("flash-read.hex"));
  EXPECT_EQ(read_back->GetSize(), 32768);
  EXPECT_EQ(FirstDifference(*read_back, *chip_flash), std::nullopt);
  const auto eeprom_back = LoadHex(chip.file("eeprom-read.hex"));
  EXPECT_EQ(FirstDifference(*eeprom_back, *chip.EEPROM()), std::nullopt);
  EXPECT_EQ(FirstDifference(*LoadHex(eeprom), *chip.EEPROM()), std::nullopt);

  // Clock 6 went over the wire and the programmer kept it; 7 never left the library.
  EXPECT_EQ(chip.Show("clock"), "6");
  int clock_requests = 0;
  for (const std::string& request : chip.Requests()) {
    if (request.rfind("11 ", 0) == 0) {
      EXPECT_EQ(request, "11 06");
      ++clock_requests;
    }
  }
  EXPECT_EQ(clock_requests, 1);

  EXPECT_EQ(chip.Show("fuses"), "E2 D9 FD");
  EXPECT_EQ(chip.Show("lock"), "FC");

  // A file that does not load is named through the message routine, not just a bare false.
  bool file_error_heard = false;
  for (const std::string& line : SplitLines(host.out)) {
    if (line.rfind("MSG 1 1 ", 0) == 0 && line.find("missing.hex") != std::string::npos) {
      file_error_heard = true;
    }
  }
  EXPECT_TRUE(file_error_heard) << host.out;
}

// The same calling order with avr-gcc's ELF file for both memories: the chip gets what
// avr-objcopy's HEX files of the build hold.
TEST(LibCHost, WritesBothMemoriesFromOneElfFile) {
  const VirtualChip chip("ATmega328P");
  const std::string elf = Firmware("atmega328p_data.elf");
  const ProcessResult host = RunHost(chip, {"program", elf, elf, chip.file("")});
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;
  EXPECT_TRUE(HasLine(host.out, "DONE")) << host.out;
  EXPECT_EQ(FirstDifference(*LoadHex(Firmware("atmega328p_data.hex")), *chip.Flash()), std::nullopt);
  EXPECT_EQ(FirstDifference(*LoadHex(Firmware("atmega328p_data.eep.hex")), *chip.EEPROM()),
            std::nullopt);
}

TEST(LibCHost, NoProgrammerGivesFalseAfterProgrammerNotFound) {
  const VirtualChip chip("ATmega328P");
  chip.Fault("--no-programmer");
  const ProcessResult host = RunHost(chip, {"no-programmer"});
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;
  EXPECT_TRUE(HasLine(host.out, "MSG 1 1 Programmer not found!")) << host.out;
}

// A host's message routine that answers "Programmer not found!" by trying again at once, while
// the failed call still holds the programmer, though it never opened it: the retry is refused
// as busy, and the transport is not asked for the programmer a second time. The virtual
// programmer, given no chip folder, says so on standard error each time it is asked.
TEST(LibCHost, RetryFromTheMessageRoutineIsRefusedAsBusy) {
  const ProcessResult host =
      RunProcess(FLASHET_LIB_C_HOST, {LibraryPath(), "no-programmer-retry"},
                 {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", std::nullopt}});
  ASSERT_EQ(host.exit_code, 0) << host.out << host.err;
  std::vector<std::string> heard;
  for (const std::string& line : SplitLines(host.out)) {
    if (line.rfind("MSG ", 0) == 0) heard.push_back(line);
  }
  EXPECT_THAT(heard, ::testing::ElementsAre("MSG 1 1 Programmer not found!",
                                            std::string("MSG 1 1 ") + kProgrammerBusyMessage));
  EXPECT_TRUE(HasLine(host.out, "RETRY 0")) << host.out;
  EXPECT_EQ(CountLines(host.err, "flashet-sim: FLASHET_SIM_CHIP names no chip folder, so no "
                                 "virtual programmer is attached."),
            1)
      << host.err;
}

}  // namespace
}  // namespace flashet::test

namespace flashet::test {
namespace {

// The same library from a second language users script with: Python's standard ctypes.
TEST(LibPythonCtypes, ErasesWritesAndReadsBackAnAvrGccImage) {
  const VirtualChip chip("ATmega328P");
  const std::string flash = Firmware("atmega328p_blink.hex");
  EnvironmentChanges environment = chip.Environment();
  if (std::string(FLASHET_SANITIZER_PRELOAD).find('/') != std::string::npos) {
    environment["LD_PRELOAD"] = FLASHET_SANITIZER_PRELOAD;
    environment["ASAN_OPTIONS"] = "detect_leaks=0";
  }
  const ProcessResult script =
      RunProcess("python3", {FLASHET_LIB_CTYPES_SCRIPT, LibraryPath(), flash, chip.file("")},
                 environment);
  ASSERT_EQ(script.exit_code, 0) << script.out << script.err;
  EXPECT_TRUE(HasLine(script.out, "DEVICE ATmega328P")) << script.out;
  EXPECT_TRUE(HasLine(script.out, "DONE")) << script.out;
  EXPECT_EQ(FirstDifference(*LoadHex(flash), *chip.Flash()), std::nullopt);
}

}  // namespace
}  // namespace flashet::test
