// Two ways the virtual AVR follows silicon that the block commands and whole-byte fuses would
// hide: a 16-byte flash page (ATtiny441/841), whose buffer a 32-byte block load overruns, and
// fuse bits a device does not implement, which read 1 whatever is written.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/sim/sim_harness.h"

namespace flashet::test {
namespace {

// An ATtiny841-like chip: 8 KiB of flash in 16-byte pages, an extended fuse of 3 bits.
sim::ChipState SmallPageChip() {
  sim::ChipState chip = PagedChip();
  chip.flash_size = 8192;
  chip.flash_page_size = 16;
  chip.eeprom_size = 512;
  chip.flash.assign(chip.flash_size, 0xFF);
  chip.eeprom.assign(chip.eeprom_size, 0xFF);
  chip.fuse_bits = {0xFF, 0xFF, 0x07};
  return chip;
}

class SmallPageTest : public SimTest {
 protected:
  void SetUp() override { MakeChip(SmallPageChip()); }
};

TEST_F(SmallPageTest, IspPageLoadsAndAPageWriteProgramOneSixteenBytePage) {
  OpenProgramming();
  // Words 0x18..0x1F: the page of bytes 0x30..0x3F. The word address's low bits place each
  // byte, as the chip takes only the bits inside its page.
  for (uint8_t i = 0; i < 16; ++i) {
    const auto word = static_cast<uint8_t>(0x18 + i / 2);
    EXPECT_EQ(Isp(i % 2 == 0 ? 0x40 : 0x48, 0x00, word, static_cast<uint8_t>(0xA0 + i)), word);
  }
  EXPECT_EQ(Isp(0x4C, 0x00, 0x18, 0x00), 0x18);
  EXPECT_EQ(Isp(0xF0, 0x00, 0x00, 0x00) & 0x01, 0) << "ready after the page write";
  Close();
  const sim::ChipState chip = Chip();
  std::vector<uint8_t> page;
  for (uint8_t i = 0; i < 16; ++i) page.push_back(static_cast<uint8_t>(0xA0 + i));
  EXPECT_EQ(Slice(chip.flash, 0x30, 16), page);
  EXPECT_EQ(std::count(chip.flash.begin(), chip.flash.end(), 0xFF), 8192 - 16);
}

// Why such a chip cannot take the block commands: a 32-byte load wraps inside the page buffer,
// and its second half overwrites the first.
TEST_F(SmallPageTest, AThirtyTwoByteBlockLoadWrapsInsideTheSixteenBytePage) {
  OpenProgramming();
  LoadPage(0, Counting(0));
  WritePage(0);
  Close();
  const sim::ChipState chip = Chip();
  EXPECT_EQ(Slice(chip.flash, 0, 16), Slice(Bytes(Counting(0)), 16, 16));
  EXPECT_EQ(Slice(chip.flash, 16, 16), std::vector<uint8_t>(16, 0xFF));
}

TEST_F(SmallPageTest, UnimplementedFuseBitsReadOne) {
  OpenProgramming();
  EXPECT_EQ(Isp(0xAC, 0xA4, 0x00, 0x05), 0x00);
  EXPECT_EQ(Isp(0x50, 0x08, 0x00, 0x00), 0xFD);
  EXPECT_EQ(Isp(0xAC, 0xA0, 0x00, 0x05), 0x00);
  EXPECT_EQ(Isp(0x50, 0x00, 0x00, 0x00), 0x05) << "every bit of the low fuse exists";
  Close();
  EXPECT_EQ(Chip().fuses[2], 0xFD);
}

TEST(FuseBitsState, TheImplementedBitsSurviveTheFolderAndOldFoldersKeepAllBits) {
  TempDir temp;
  const std::string folder = temp.file("chip");
  std::filesystem::create_directory(folder);
  sim::SaveChipFolder(folder, SmallPageChip());
  EXPECT_EQ(sim::LoadChipFolder(folder).fuse_bits, (std::array<uint8_t, 3>{0xFF, 0xFF, 0x07}));

  // A folder written before the field existed.
  const std::string description = folder + "/chip.json";
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(std::ifstream(description));
  ASSERT_EQ(json.erase("fuse_bits"), 1U);
  std::ofstream(description, std::ios::trunc) << json.dump(2);
  EXPECT_EQ(sim::LoadChipFolder(folder).fuse_bits, (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace flashet::test
