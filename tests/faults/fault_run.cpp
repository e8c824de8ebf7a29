#include "tests/faults/fault_run.h"

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

namespace flashet::test {
namespace {

constexpr const char* kFaultDevice = "ATtiny13";
// Two pages of flash and two blocks of EEPROM keep a run short while still crossing a page
// and a block boundary.
constexpr int kFlashBytes = 64;
constexpr int kEEPROMBytes = 40;

// What a run that failed must have said (one line of these, on either stream).
const std::vector<std::string> kFailureTexts = {
    "Programmer not found!",
    "Chip not found!",
    "Entering programming mode failed.",
    "Reading Flash failed!",
    "Reading EEPROM failed!",
    "Setting SPI frequency failed!",
    "the programmer did not accept a report!",
    "the programmer did not answer!",
    "not known.",
    "differs from file content",
};

std::string RandomImageFile(const VirtualChip& chip, const std::string& name, int bytes,
                            unsigned seed) {
  std::mt19937 random(seed);
  TVTXHexFile image;
  for (int address = 0; address < bytes; ++address) {
    // Never 0xFF, so a byte left erased is always a difference.
    image.SetByte(static_cast<uint8_t>(random() % 0xFF), address);
  }
  const std::string path = chip.file(name);
  image.SaveToFile(path);
  return path;
}

bool ImagesAgree(const TVTXHexFile& file, const TVTXHexFile& chip) {
  return !FirstDifference(file, chip).has_value();
}

bool IsBlank(const TVTXHexFile& image) {
  for (int64_t address = 0; address < TVTXHexFile::ImageCapacity; ++address) {
    if (image.GetByte(address) != 0xFF) return false;
  }
  return true;
}

bool SaysFailure(const ProcessResult& result) {
  for (const std::string& text : kFailureTexts) {
    if (result.out.find(text) != std::string::npos || result.err.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}

int CountPrefixed(const std::vector<std::string>& lines, char prefix) {
  int count = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == prefix) ++count;
  }
  return count;
}

}  // namespace

std::string OperationName(Operation operation) {
  switch (operation) {
    case Operation::kIdentify: return "Identify";
    case Operation::kErase: return "Erase";
    case Operation::kWriteFlash: return "WriteFlash";
    case Operation::kWriteEEPROM: return "WriteEEPROM";
    case Operation::kReadFlash: return "ReadFlash";
    case Operation::kReadEEPROM: return "ReadEEPROM";
    case Operation::kWriteAndVerifyFlash: return "WriteAndVerifyFlash";
  }
  return "Unknown";
}

FaultRun::FaultRun(Operation operation) : operation_(operation), chip_(kFaultDevice) {
  flash_file_ = RandomImageFile(chip_, "flash.hex", kFlashBytes, 1);
  eeprom_file_ = RandomImageFile(chip_, "eeprom.hex", kEEPROMBytes, 2);
  output_file_ = chip_.file("read.hex");
  // Something to read and something an erase must remove.
  const std::string preload_flash = RandomImageFile(chip_, "old-flash.hex", kFlashBytes, 3);
  const std::string preload_eeprom = RandomImageFile(chip_, "old-eeprom.hex", kEEPROMBytes, 4);
  chip_.Sim("load", {"--flash", preload_flash});
  chip_.Sim("load", {"--eeprom", preload_eeprom});
}

std::vector<std::string> FaultRun::Words() const {
  switch (operation_) {
    case Operation::kIdentify: return {"-d"};
    case Operation::kErase: return {"-d", "-r"};
    case Operation::kWriteFlash: return {"-c", kFaultDevice, "-f", flash_file_, "-v"};
    case Operation::kWriteEEPROM: return {"-c", kFaultDevice, "-e", eeprom_file_, "-v"};
    case Operation::kReadFlash: return {"-c", kFaultDevice, "-F", output_file_};
    case Operation::kReadEEPROM: return {"-c", kFaultDevice, "-E", output_file_};
    case Operation::kWriteAndVerifyFlash: return {"-c", kFaultDevice, "-f", flash_file_};
  }
  return {};
}

ProcessResult FaultRun::Run(const std::vector<std::string>& fault_words) {
  std::vector<std::string> words = {"--clear"};
  words.insert(words.end(), fault_words.begin(), fault_words.end());
  chip_.Sim("fault", words);
  return chip_.RunCmd(Words());
}

FaultRun::Exchanges FaultRun::CountCleanRun() {
  chip_.Sim("trace", {"on"});
  const ProcessResult result = Run({});
  chip_.Sim("trace", {"off"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  const std::vector<std::string> trace = chip_.TraceLines();
  Exchanges exchanges;
  exchanges.reports = static_cast<int>(trace.size());
  exchanges.reads = CountPrefixed(trace, '<');
  for (const std::string& line : trace) {
    // A block read is a request for command 0x09 or 0x0D: "> 00 09 ..." / "> 00 0D ...".
    if (line.rfind("> 00 09 ", 0) == 0 || line.rfind("> 00 0D ", 0) == 0) ++exchanges.block_reads;
  }
  return exchanges;
}

void FaultRun::CheckOutcome(const ProcessResult& result) {
  ASSERT_NE(result.exit_code, -1) << "the run did not end by itself\n" << result.out << result.err;
  ASSERT_TRUE(result.exit_code == 0 || result.exit_code == 1 || result.exit_code == 2)
      << "exit code " << result.exit_code << "\n" << result.out << result.err;
  if (result.exit_code != 0) {
    EXPECT_TRUE(SaysFailure(result)) << "a failed run must say why\n" << result.out << result.err;
    return;
  }
  // Exit code 0: what the run was for must really have happened.
  chip_.Sim("fault", {"--clear"});
  switch (operation_) {
    case Operation::kIdentify:
      EXPECT_TRUE(HasLine(result.out, "Device with signature 0x1E 0x90 0x07 recognized as ATtiny13."))
          << result.out;
      break;
    case Operation::kErase:
      EXPECT_TRUE(IsBlank(*chip_.Flash())) << "exit 0, yet the flash is not erased\n" << result.out;
      break;
    case Operation::kWriteFlash:
    case Operation::kWriteAndVerifyFlash:
      EXPECT_TRUE(ImagesAgree(*LoadHex(flash_file_), *chip_.Flash()))
          << "exit 0, yet the chip does not hold the file\n" << result.out;
      break;
    case Operation::kWriteEEPROM:
      EXPECT_TRUE(ImagesAgree(*LoadHex(eeprom_file_), *chip_.EEPROM()))
          << "exit 0, yet the chip does not hold the file\n" << result.out;
      break;
    case Operation::kReadFlash:
      ASSERT_TRUE(std::filesystem::exists(output_file_)) << result.out;
      EXPECT_TRUE(ImagesAgree(*LoadHex(output_file_), *chip_.Flash()))
          << "exit 0, yet the file does not hold the chip's flash\n" << result.out;
      break;
    case Operation::kReadEEPROM:
      ASSERT_TRUE(std::filesystem::exists(output_file_)) << result.out;
      EXPECT_TRUE(ImagesAgree(*LoadHex(output_file_), *chip_.EEPROM()))
          << "exit 0, yet the file does not hold the chip's EEPROM\n" << result.out;
      break;
  }
}

}  // namespace flashet::test
