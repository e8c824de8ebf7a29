// Programming runs end to end: the staged FlashetCmd identifies, erases, writes, verifies and
// reads back real toolchain images on virtual chips; the chip's own content is the judge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

// Starts the command-line program against simulated chips and judges it by exit code, printed
// lines and the memory content left behind. A test creates its VirtualChip, prepares it through
// Sim or PreloadFlash where needed, starts the program, and then compares memories with
// FirstDifference, where nullopt means no difference. Tables of cases drive the suites for device
// round trips, step order and SPI clock, while the single tests cover progress output, the
// signature check and erasing. Preparation has to come before the start, because the program works
// on the chip as it finds it.
struct DeviceCase {
  std::string device;
  std::string firmware;  // stem of the toolchain's output in the firmware folder
  // In bytes. The file read back must have exactly this size, so a read that stops where the
  // program ends fails.
  uint32_t flash_size;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failure would show the
// struct as raw bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.device; }

// The device name becomes part of the test name, so it may hold only letters, digits and
// underscores.
std::string PrintDevice(const ::testing::TestParamInfo<DeviceCase>& case_info) {
  return case_info.param.device;
}

class ProgramAndReadBack : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(ProgramAndReadBack, WritesVerifiesAndReadsBackBothMemories) {
  const DeviceCase& c = GetParam();
  VirtualChip chip(c.device);
  const std::string flash_file = Firmware(c.firmware + ".hex");
  const std::string eeprom_file = Firmware(c.firmware + ".eep.hex");

  // There is no -c here, so the program has to find the device from the chip's signature; the
  // "recognized as" line below proves it did.
  const ProcessResult write = chip.RunCmd({"-r", "-f", flash_file, "-e", eeprom_file});
  EXPECT_EQ(write.exit_code, 0) << write.out << write.err;
  EXPECT_EQ(write.err, "");
  EXPECT_NE(write.out.find(" recognized as " + c.device + "."), std::string::npos) << write.out;
  EXPECT_TRUE(HasLine(write.out, "Flash memory verification succeded.")) << write.out;
  EXPECT_TRUE(HasLine(write.out, "EEPROM memory verification succeded.")) << write.out;

  const auto flash_image = LoadHex(flash_file);
  const auto eeprom_image = LoadHex(eeprom_file);
  // Compares the chip itself with the file, so a write and a verification that share the same
  // mistake cannot hide it.
  EXPECT_EQ(FirstDifference(*chip.Flash(), *flash_image), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip.EEPROM(), *eeprom_image), std::nullopt);

  const std::string flash_out = chip.file("flash-out.hex");
  const std::string eeprom_out = chip.file("eeprom-out.hex");
  // A second process reads the chip back. Without -r it leaves the content alone, and with -c it
  // takes the path of a named device.
  const ProcessResult read = chip.RunCmd({"-c", c.device, "-F", flash_out, "-E", eeprom_out});
  EXPECT_EQ(read.exit_code, 0) << read.out << read.err;
  const auto flash_read = LoadHex(flash_out);
  EXPECT_EQ(flash_read->GetSize(), c.flash_size);
  EXPECT_EQ(FirstDifference(*flash_read, *flash_image), std::nullopt);
  EXPECT_EQ(FirstDifference(*LoadHex(eeprom_out), *eeprom_image), std::nullopt);
}

// The sizes are 32 KiB, 256 KiB, 8 KiB and 8 KiB. The ATmega2560 image is larger than 64 KiB, so
// its byte addresses do not fit in 16 bits and the upper part is covered too.
INSTANTIATE_TEST_SUITE_P(Devices, ProgramAndReadBack,
                         ::testing::Values(DeviceCase{"ATmega328P", "atmega328p_blink", 0x8000},
                                           DeviceCase{"ATmega2560", "atmega2560_tables", 0x40000},
                                           DeviceCase{"ATtiny85", "attiny85_blink", 0x2000},
                                           // 16-byte pages, written through ISP instructions
                                           DeviceCase{"ATtiny841", "attiny841_table", 0x2000}),
                         PrintDevice);

TEST(CmdProgramming, ProgressDotsFollowTheirLineInAFile) {
  VirtualChip chip("ATmega328P");
  const ProcessResult result = chip.RunCmd({"-f", Firmware("atmega328p_blink.hex")});
  ASSERT_EQ(result.exit_code, 0) << result.out;
  const std::vector<std::string> lines = SplitLines(result.out);
  bool dots_follow = false;
  // Written as index + 1 < size() because size() - 1 would wrap around to a huge number if there
  // were no lines.
  for (size_t index = 0; index + 1 < lines.size(); ++index) {
    if (lines[index] == "Writing Flash ") {
      const std::string& next = lines[index + 1];
      // The empty check is needed: find_first_not_of also returns npos for an empty line, which
      // would then pass as a line of dots.
      dots_follow = !next.empty() && next.find_first_not_of('.') == std::string::npos;
    }
  }
  EXPECT_TRUE(dots_follow) << result.out;
}

TEST(CmdProgramming, ProgressDotsReachAPipeWhileTheWriteStillRuns) {
  // With the USB timing model a 148 KiB write takes seconds. Unflushed, the dot would reach the
  // pipe only with the rest of the output when the program ends; flushed at once, it arrives
  // while the write goes on, before the line that closes programming mode.
  VirtualChip chip("ATmega2560");
  chip.Sim("fault", {"--timing", "usb"});
  // Started as a RunningProcess because RunCmd returns only when the program has ended, so the
  // environment is passed by hand. -v leaves out the verification read.
  RunningProcess run(StagedProgram("FlashetCmd"),
                     {"-c", "ATmega2560", "-v", "-f", Firmware("atmega2560_tables.hex")},
                     {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", chip.folder()}});
  // The text to wait for ends in the first dot, so the output is judged at the moment that dot
  // arrives.
  ASSERT_TRUE(run.ReadUntil("Writing Flash \n.")) << run.output();
  EXPECT_EQ(run.output().find("Programming mode disable."), std::string::npos) << run.output();
}

TEST(CmdProgramming, AReaderThatGoesAwayDoesNotStopTheWrite) {
  // As `FlashetCmd ... | head -n 1`: the log's reader leaves after the first line, while the
  // whole flash is still to be written. The run must finish the chip and tell the truth.
  VirtualChip chip("ATmega328P");
  chip.Sim("fault", {"--timing", "usb"});
  TVTXHexFile whole;
  for (int64_t address = 0; address < 32 * 1024; ++address) {
    // Neighbouring bytes differ by about 16 (0, 16, 32, 49, ...), and a shift by one 128-byte page
    // changes a byte by 48, so data landing in the wrong page shows up. The pattern repeats after
    // 2048 bytes.
    whole.SetByte(static_cast<uint8_t>((address * 131) >> 3), address);
  }
  whole.SaveToFile(chip.file("whole.hex"));
  RunningProcess run(StagedProgram("FlashetCmd"), {"-r", "-f", chip.file("whole.hex")},
                     {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", chip.folder()}});
  ASSERT_TRUE(run.ReadUntil("\n")) << run.output();
  // From here on the program's writes to standard output fail, and by default SIGPIPE would end
  // it. Exit code 0 is possible only if it survives that.
  run.CloseOutput();
  // If the time runs out there is no exit code to compare, so a hanging run fails as well.
  EXPECT_EQ(run.WaitForExit(std::chrono::minutes(2)), 0);
  EXPECT_EQ(FirstDifference(*chip.Flash(), whole), std::nullopt);
}

// A device named with -c is not taken on trust: the chip's signature is read before the erase.
TEST(CmdProgramming, DeviceByNameRefusesAChipOfAnotherDevice) {
  VirtualChip chip("ATtiny85");
  chip.StartTrace();
  // The name is given in lower case while the expected message spells it ATmega328P, so the lookup
  // must ignore case. -r asks for an erase that the signature check has to prevent.
  const ProcessResult result = chip.RunCmd({"-c", "atmega328p", "-r"});
  EXPECT_EQ(result.exit_code, 1) << result.out;
  EXPECT_EQ(result.err,
            "Chip ATtiny85 (signature 1E 93 0B) is not the selected device ATmega328P!\n");
  EXPECT_FALSE(HasLine(result.out, "Chip erased.")) << result.out;
  EXPECT_EQ(chip.CountRequests(0x06), 0);
}

// A chip whose first 4 KiB hold the pattern 0x5A, as a previous program would leave it.
void PreloadFlash(const VirtualChip& chip) {
  TVTXHexFile pattern;
  for (int64_t address = 0; address < 0x1000; ++address) pattern.SetByte(0x5A, address);
  // The simulator loads an image by path, so the pattern goes through a file. Loading it this way
  // keeps the program under test out of the preparation.
  const std::string path = chip.file("pattern.hex");
  pattern.SaveToFile(path);
  chip.Sim("load", {"--flash", path});
}

TEST(CmdProgramming, WithoutEraseTheOldContentShowsAsAVerificationDifference) {
  VirtualChip chip("ATmega328P");
  PreloadFlash(chip);
  // Taken before the run, since the run changes the chip and the expected message needs the old
  // bytes.
  const auto old_flash = chip.Flash();
  const std::string flash_file = Firmware("atmega328p_blink.hex");
  const auto file_image = LoadHex(flash_file);

  // Programming only clears bits: the chip ends up with old AND new.
  int64_t first = -1;
  for (int64_t address = 0; address < file_image->GetSize() && first < 0; ++address) {
    // A conflict is a byte where the file needs a 1 that the old content has already cleared. With
    // old 0x5A and new 0x0C the chip ends at 0x08, which differs; with new 0x12 it ends at 0x12,
    // which does not.
    if ((old_flash->GetByte(address) & file_image->GetByte(address)) != file_image->GetByte(address)) {
      first = address;
    }
  }
  // Without a conflicting byte the run would verify cleanly and there would be no address to build
  // the message from.
  ASSERT_GE(first, 0);
  char expected[128];
  std::snprintf(expected, sizeof expected,
                "Flash memory content (0x%02X) differs from file content (0x%02X) at address 0x%llX.",
                old_flash->GetByte(first) & file_image->GetByte(first), file_image->GetByte(first),
                static_cast<unsigned long long>(first));

  // -u suppresses the erase that -f otherwise brings with it. The failed verification gives exit
  // code 2, not the 1 of a refused run.
  const ProcessResult result = chip.RunCmd({"-u", "-f", flash_file});
  EXPECT_EQ(result.exit_code, 2) << result.out;
  EXPECT_TRUE(HasLine(result.out, expected)) << result.out;
  EXPECT_FALSE(HasLine(result.out, "Beginning Chip Erase.")) << result.out;

  // The same chip is used again: without -u the run erases first, so the leftover bits no longer
  // matter.
  const ProcessResult erased_first = chip.RunCmd({"-f", flash_file});
  EXPECT_EQ(erased_first.exit_code, 0) << erased_first.out;
  EXPECT_EQ(FirstDifference(*chip.Flash(), *file_image), std::nullopt);
}

TEST(CmdProgramming, EEPROMWriteAloneNeverErasesTheChip) {
  VirtualChip chip("ATmega328P");
  PreloadFlash(chip);
  const auto before = chip.Flash();
  // Unlike -f, -e must not bring an erase with it; an erase would wipe the preloaded pattern and
  // show up in the comparison.
  const ProcessResult result = chip.RunCmd({"-e", Firmware("atmega328p_blink.eep.hex")});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  EXPECT_EQ(FirstDifference(*chip.Flash(), *before), std::nullopt);
}

TEST(CmdProgramming, EraseBeforeReadingGivesABlankImage) {
  VirtualChip chip("ATmega328P");
  PreloadFlash(chip);
  const std::string out = chip.file("read.hex");
  // -r stands after -F on purpose: the erase has to come first whatever the order of the words.
  const ProcessResult result = chip.RunCmd({"-F", out, "-r"});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  // An image with no bytes set serves as the expected content of an erased chip.
  TVTXHexFile blank;
  EXPECT_EQ(FirstDifference(*LoadHex(out), blank), std::nullopt);
}

// Which steps a run performs, and in which order, by the lines that start them.
struct OrderCase {
  std::string name;
  std::vector<std::string> words;  // "FW", "EEP", "OUT", "OUT2" stand for files
  // The marker lines in the order they are printed; empty when the run performs none of these
  // steps.
  std::vector<std::string> steps;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class StepOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(StepOrder, FollowsEraseFlashEEPROMWhateverTheWordOrder) {
  VirtualChip chip("ATmega328P");
  std::vector<std::string> words;
  // The table cannot hold the real paths, because the scratch files belong to a chip that exists
  // only once the test runs.
  for (const std::string& word : GetParam().words) {
    if (word == "FW") words.push_back(Firmware("atmega328p_blink.hex"));
    else if (word == "EEP") words.push_back(Firmware("atmega328p_blink.eep.hex"));
    else if (word == "OUT") words.push_back(chip.file("out.hex"));
    else if (word == "OUT2") words.push_back(chip.file("out2.hex"));
    else words.push_back(word);
  }
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  const std::vector<std::string> markers{"Beginning Chip Erase.", "Writing Flash ", "Reading Flash.",
                                         "Writing EEPROM.", "Reading EEPROM."};
  std::vector<std::string> steps;
  // The outer loop walks the output, so steps keep the order in which they were printed, and a
  // repeated step is recorded twice.
  for (const std::string& line : SplitLines(result.out)) {
    for (const std::string& marker : markers) {
      if (line == marker) steps.push_back(line);
    }
  }
  EXPECT_EQ(steps, GetParam().steps) << result.out;
}

// These texts must equal the markers in the test above, including the trailing blank of "Writing
// Flash ". A text missing from that list is never collected, and its case fails.
const std::string kErase = "Beginning Chip Erase.";
const std::string kWriteFlash = "Writing Flash ";
const std::string kReadFlash = "Reading Flash.";
const std::string kWriteEEPROM = "Writing EEPROM.";
const std::string kReadEEPROM = "Reading EEPROM.";

// A read step after a write of the same memory is its verification, which is why -v removes it. -B
// and -r each bring their own erase, whereas -f together with -u brings none.
INSTANTIATE_TEST_SUITE_P(
    Runs, StepOrder,
    ::testing::Values(
        OrderCase{"ReadWinsOverWriteForEEPROM", {"-e", "EEP", "-E", "OUT"}, {kReadEEPROM}},
        OrderCase{"BothReadsFlashFirst", {"-E", "OUT2", "-F", "OUT"}, {kReadFlash, kReadEEPROM}},
        OrderCase{"EraseTwice", {"-B", "-r"}, {kErase, kErase}},
        OrderCase{"WriteErasesAndVerifies", {"-f", "FW"}, {kErase, kWriteFlash, kReadFlash}},
        OrderCase{"NoEraseBeforeWrite", {"-f", "FW", "-u"}, {kWriteFlash, kReadFlash}},
        OrderCase{"NoVerification", {"-v", "-f", "FW", "-e", "EEP"}, {kErase, kWriteFlash, kWriteEEPROM}},
        OrderCase{"EraseThenFlashThenEEPROM",
                  {"-e", "EEP", "-F", "OUT", "-r"},
                  {kErase, kReadFlash, kWriteEEPROM, kReadEEPROM}},
        OrderCase{"NoEraseAloneChangesNothing", {"-u"}, {}},
        OrderCase{"DetectIsTheDefault", {"-d"}, {}}),
    NameOfCase());

struct ClockCase {
  std::string name;
  // Empty, or the option followed by its value; the test takes the value from the second element.
  std::vector<std::string> clock_words;
  bool invalid_line;
  std::string rate_line;  // empty: the clock is not sent
  // "3" is also what the chip shows when no clock was sent, so in the cases ending at "3" the
  // printed rate lines tell whether it was.
  std::string clock_after;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class SPIClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(SPIClock, IsSentBeforeEachMemoryOperationOnly) {
  const ClockCase& c = GetParam();
  VirtualChip chip("ATmega328P");
  std::vector<std::string> words = c.clock_words;
  // The reads are added only where a rate line is expected; otherwise the run has no memory step
  // that could send the clock.
  if (!c.rate_line.empty()) {
    words.insert(words.end(), {"-F", chip.file("out.hex"), "-E", chip.file("out2.hex")});
  }
  const ProcessResult result = chip.RunCmd(words);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  const std::string value = c.clock_words.size() > 1 ? c.clock_words[1] : "";
  // Comparing HasLine with the flag checks both ways: the warning must appear for a bad value and
  // must be missing for a good one.
  EXPECT_EQ(HasLine(result.out, "SPI frequency option (-s " + value +
                                    ") value is invalid. Setting SPI frequency to 100 kHz."),
            c.invalid_line)
      << result.out;
  if (c.rate_line.empty()) {
    // The warning contains this text too, so a case with an invalid value needs a rate_line.
    EXPECT_EQ(result.out.find("Setting SPI frequency"), std::string::npos) << result.out;
  } else {
    EXPECT_EQ(CountLines(result.out, c.rate_line), 2) << result.out;  // flash, then EEPROM
  }
  EXPECT_EQ(chip.Show("clock"), c.clock_after);
}

// "-1" must be taken as the value of -s, not as another option, and an invalid value falls back to
// the default without failing the run.
INSTANTIATE_TEST_SUITE_P(
    Values, SPIClock,
    ::testing::Values(
        ClockCase{"Fastest", {"-s", "6"}, false, "Setting SPI frequency to 1120kHz.", "6"},
        ClockCase{"Slowest", {"-s", "0"}, false, "Setting SPI frequency to 1kHz.", "0"},
        ClockCase{"Default", {}, false, "Setting SPI frequency to 100kHz.", "3"},
        ClockCase{"OutOfRange", {"-s", "9"}, true, "Setting SPI frequency to 100kHz.", "3"},
        ClockCase{"NotANumber", {"-s", "fast"}, true, "Setting SPI frequency to 100kHz.", "3"},
        ClockCase{"Negative", {"-s", "-1"}, true, "Setting SPI frequency to 100kHz.", "3"},
        ClockCase{"NoMemoryStepNoClock", {"-s", "6"}, false, "", "3"}),
    NameOfCase());

}  // namespace
}  // namespace flashet::test
