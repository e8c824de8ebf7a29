// The chip folder: what survives a save and a load, and one clear line for every way a folder
// can be broken, both from LoadChipFolder and from the transport that meets it.
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "platform/error.h"
#include "tests/sim/sim_harness.h"

namespace flashet::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ChipFolderTest, EveryFieldSurvivesSaveAndLoad) {
  TempDir temp;
  sim::ChipState chip = LargeChip();
  chip.device = "ATmega2560";
  chip.signature = {0x1E, 0x98, 0x01};
  chip.fuses = {0x01, 0x02, 0x03};
  chip.factory_fuses = {0x04, 0x05, 0x06};
  chip.lock = 0xFC;
  chip.factory_lock = 0x3F;
  chip.eesave_fuse = 2;
  chip.eesave_mask = 0x40;
  chip.spi_clock = 6;
  chip.firmware_major = 9;
  chip.firmware_minor = 11;
  chip.trace = true;
  chip.faults = {true, true, true, 5, 6, 7, sim::Timing::kIsp};
  chip.reads_since_fault = 8;
  chip.block_reads_since_fault = 9;
  chip.reports_since_fault = 10;
  chip.flash[0x3FFFF] = 0x12;
  chip.eeprom[0] = 0x34;
  sim::SaveChipFolder(temp.path().string(), chip);
  const sim::ChipState loaded = sim::LoadChipFolder(temp.path().string());
  EXPECT_EQ(sim::LoadChipFolder(temp.path().string()).device, "ATmega2560");
  EXPECT_EQ(loaded.signature, chip.signature);
  EXPECT_EQ(loaded.flash_size, chip.flash_size);
  EXPECT_EQ(loaded.flash_paged, chip.flash_paged);
  EXPECT_EQ(loaded.flash_page_size, chip.flash_page_size);
  EXPECT_EQ(loaded.eeprom_size, chip.eeprom_size);
  EXPECT_EQ(loaded.fuse_count, chip.fuse_count);
  EXPECT_EQ(loaded.fuses, chip.fuses);
  EXPECT_EQ(loaded.factory_fuses, chip.factory_fuses);
  EXPECT_EQ(loaded.lock, chip.lock);
  EXPECT_EQ(loaded.factory_lock, chip.factory_lock);
  EXPECT_EQ(loaded.eesave_fuse, chip.eesave_fuse);
  EXPECT_EQ(loaded.eesave_mask, chip.eesave_mask);
  EXPECT_EQ(loaded.spi_clock, chip.spi_clock);
  EXPECT_EQ(loaded.firmware_major, chip.firmware_major);
  EXPECT_EQ(loaded.firmware_minor, chip.firmware_minor);
  EXPECT_EQ(loaded.trace, chip.trace);
  EXPECT_EQ(loaded.faults.no_programmer, true);
  EXPECT_EQ(loaded.faults.no_chip, true);
  EXPECT_EQ(loaded.faults.probe_busy, true);
  EXPECT_EQ(loaded.faults.lose_reply, 5);
  EXPECT_EQ(loaded.faults.fail_read_block, 6);
  EXPECT_EQ(loaded.faults.unplug_after, 7);
  EXPECT_EQ(loaded.faults.timing, sim::Timing::kIsp);
  EXPECT_EQ(loaded.reads_since_fault, 8);
  EXPECT_EQ(loaded.block_reads_since_fault, 9);
  EXPECT_EQ(loaded.reports_since_fault, 10);
  EXPECT_EQ(loaded.flash, chip.flash);
  EXPECT_EQ(loaded.eeprom, chip.eeprom);
}

// A broken folder, made from a good one, and the words its one-line error must carry.
struct BrokenFolderCase {
  const char* name;
  void (*breakage)(const std::string& folder);
  const char* expected;
};

void PrintTo(const BrokenFolderCase& broken, std::ostream* out) { *out << broken.name; }

void EditDescription(const std::string& folder, const std::string& from, const std::string& to) {
  WriteText(folder + "/chip.json", Replaced(ReadText(folder + "/chip.json"), from, to));
}

class BrokenFolderTest : public SimTest, public ::testing::WithParamInterface<BrokenFolderCase> {};

TEST_P(BrokenFolderTest, GivesOneClearLineAndNoProgrammer) {
  MakeChip(PagedChip());
  GetParam().breakage(folder());
  try {
    sim::LoadChipFolder(folder());
    ADD_FAILURE() << "a broken folder loaded";
  } catch (const Error& error) {
    EXPECT_THAT(error.what(), StartsWith(folder()));
    EXPECT_THAT(error.what(), HasSubstr(GetParam().expected));
    EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(transport().Device(), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, StartsWith("flashet-sim: " + folder()));
  EXPECT_THAT(said, HasSubstr(GetParam().expected));
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

INSTANTIATE_TEST_SUITE_P(
    EachBreakage, BrokenFolderTest,
    ::testing::Values(
        BrokenFolderCase{"no_folder",
                         [](const std::string& folder) { std::filesystem::remove_all(folder); },
                         "no such chip folder"},
        BrokenFolderCase{"no_description",
                         [](const std::string& folder) { std::filesystem::remove(folder + "/chip.json"); },
                         "chip.json is missing"},
        BrokenFolderCase{"not_json",
                         [](const std::string& folder) { WriteText(folder + "/chip.json", "{\n\"device\": \n"); },
                         "not valid JSON (line 3)"},
        // Found by fuzzing: the JSON reader's own range error escaped the loader (and would have
        // ended the host process from inside the virtual programmer).
        BrokenFolderCase{"number_beyond_any_double",
                         [](const std::string& folder) { EditDescription(folder, "\"spi_clock\": 3", "\"spi_clock\": 6e6666"); },
                         "not valid JSON (a number is out of range)"},
        BrokenFolderCase{"not_an_object",
                         [](const std::string& folder) { WriteText(folder + "/chip.json", "[1, 2]"); },
                         "not a chip description"},
        BrokenFolderCase{"field_missing",
                         [](const std::string& folder) { EditDescription(folder, "\"lock\"", "\"lack\""); },
                         "\"lock\" is missing"},
        BrokenFolderCase{"field_of_wrong_type",
                         [](const std::string& folder) { EditDescription(folder, "\"flash_paged\": true", "\"flash_paged\": 1"); },
                         "\"flash_paged\" is missing or not true or false"},
        BrokenFolderCase{"clock_out_of_range",
                         [](const std::string& folder) { EditDescription(folder, "\"spi_clock\": 3", "\"spi_clock\": 9"); },
                         "\"spi_clock\" is 9, outside 0 to 6"},
        BrokenFolderCase{"page_size_not_a_power_of_two",
                         [](const std::string& folder) { EditDescription(folder, "\"flash_page_size\": 128", "\"flash_page_size\": 96"); },
                         "\"flash_page_size\" 96 must be a power of two"},
        BrokenFolderCase{"unknown_timing",
                         [](const std::string& folder) { EditDescription(folder, "\"timing\": \"off\"", "\"timing\": \"slow\""); },
                         "\"timing\" is \"slow\""},
        BrokenFolderCase{"flash_image_short",
                         [](const std::string& folder) { WriteText(folder + "/flash.bin", std::string(100, '\xFF')); },
                         "flash.bin holds 100 bytes where the chip has 32768"},
        BrokenFolderCase{"eeprom_image_missing",
                         [](const std::string& folder) { std::filesystem::remove(folder + "/eeprom.bin"); },
                         "cannot read eeprom.bin"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace flashet::test
