// Every file a run names is taken up before the chip is touched: a missing or bad input file, or
// an output file that cannot be created, stops the run with the file's error and code 1 while
// the programmer has not seen a single report and the chip keeps its old flash and EEPROM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"

namespace flashet::test {
namespace {

namespace fs = std::filesystem;

const std::string kBadRecord = "Błąd rekordu pliku hex! :02000006";

struct FilesFirstCase {
  std::string name;
  // "FW": the flash firmware; "BAD": a HEX file with an unknown record type; "OUT": a new file
  // beside the chip folder.
  std::vector<std::string> words;
  std::string error_part;  // the one line the run writes holds this
};

void PrintTo(const FilesFirstCase& c, std::ostream* os) { *os << c.name; }

// A chip that holds data of its own, unlike the firmware, so any write or erase shows.
class FilesFirst : public ::testing::TestWithParam<FilesFirstCase> {
 protected:
  void SetUp() override {
    TVTXHexFile old;
    for (int64_t address = 0; address < 512; ++address) {
      old.SetByte(static_cast<uint8_t>(address * 7 + 3), address);
    }
    old.SaveToFile(chip_.file("old.hex"));
    chip_.Sim("load", {"--flash", chip_.file("old.hex")});
    chip_.Sim("load", {"--eeprom", chip_.file("old.hex")});
    old_flash_ = chip_.Flash();
    old_eeprom_ = chip_.EEPROM();
    std::ofstream(chip_.file("bad.hex")) << ":020000060000F8\n:00000001FF\n";
    chip_.StartTrace();
  }

  std::vector<std::string> Words() const {
    std::vector<std::string> words;
    for (const std::string& word : GetParam().words) {
      if (word == "FW") words.push_back(Firmware("atmega328p_blink.hex"));
      else if (word == "BAD") words.push_back(chip_.file("bad.hex"));
      else if (word == "OUT") words.push_back(chip_.file("out.hex"));
      else words.push_back(word);
    }
    return words;
  }

  VirtualChip chip_{kDevice};
  std::unique_ptr<TVTXHexFile> old_flash_;
  std::unique_ptr<TVTXHexFile> old_eeprom_;
};

TEST_P(FilesFirst, StopsWithTheFileErrorBeforeTheProgrammerSeesAReport) {
  const ProcessResult result = chip_.RunCmd(Words(), ErrorStream::kIntoOutput);
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 1u) << result.out;
  EXPECT_NE(lines[0].find(GetParam().error_part), std::string::npos) << result.out;
  EXPECT_TRUE(chip_.Trace().empty());
  EXPECT_EQ(FirstDifference(*chip_.Flash(), *old_flash_), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *old_eeprom_), std::nullopt);

  // The error is the only line, and it is on standard error.
  const ProcessResult separate = chip_.RunCmd(Words());
  EXPECT_EQ(separate.out, "");
  EXPECT_EQ(SplitLines(separate.err).size(), 1u) << separate.err;

  // Checking an output file leaves nothing behind.
  for (const auto& entry : fs::directory_iterator(fs::path(chip_.file("out.hex")).parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find("out.hex"), std::string::npos) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FilesFirst,
    ::testing::Values(
        FilesFirstCase{"BadEEPROMFileAfterAGoodFlashFile", {"-r", "-f", "FW", "-e", "BAD"},
                       kBadRecord},
        FilesFirstCase{"MissingInputIsNotPrecededByTheErase",
                       {"-r", "-f", "/nonexistent/firmware.hex"}, "/nonexistent/firmware.hex"},
        FilesFirstCase{"BadInputWithTheDeviceByName", {"-c", kDevice, "-r", "-B", "-e", "BAD"},
                       kBadRecord},
        FilesFirstCase{"OutputFolderMissing", {"-F", "/nonexistent/dir/x.hex"},
                       "File '/nonexistent/dir/x.hex' could not be created or accesed!"},
        FilesFirstCase{"EEPROMOutputFolderMissingAfterAFlashWrite",
                       {"-r", "-f", "FW", "-E", "/nonexistent/dir/e.hex"},
                       "File '/nonexistent/dir/e.hex' could not be created or accesed!"},
        FilesFirstCase{"CheckedOutputThenBadInput", {"-F", "OUT", "-e", "BAD"}, kBadRecord}),
    NameOfCase());

TEST(CmdFilesFirst, AGoodRunWritesTheImagesItLoadedBeforeTheChip) {
  VirtualChip chip(kDevice);
  const ProcessResult result = chip.RunCmd({"-r", "-f", Firmware("atmega328p_blink.hex"), "-e",
                                            Firmware("atmega328p_blink.eep.hex"), "-w", "10",
                                            "-n", "A1B2C3D4", "-m"});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(FirstDifference(*chip.Flash(), *LoadHex(Firmware("atmega328p_blink.hex"))),
            std::nullopt);
  // The serial number still lands in the EEPROM image the run loaded first.
  const std::unique_ptr<TVTXHexFile> eeprom = chip.EEPROM();
  EXPECT_EQ(eeprom->GetByte(0x10), 0xD4);
  EXPECT_EQ(eeprom->GetByte(0x13), 0xA1);
}

}  // namespace
}  // namespace flashet::test
