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

// The buffer position comes from the low address bits of each byte alone: a 32-byte load into
// the 16-byte page comes round to the page's start, so its second half wins. A page sent twice
// in one load fills the buffer exactly; two different pages in one load leave a wrong page.
TEST_F(SmallPageTest, ABlockLoadPlacesEachByteByTheLowBitsOfItsAddress) {
  std::vector<uint8_t> page;
  for (uint8_t i = 0; i < 16; ++i) page.push_back(static_cast<uint8_t>(0xA0 + i));
  Block twice{};
  std::copy(page.begin(), page.end(), twice.begin());
  std::copy(page.begin(), page.end(), twice.begin() + 16);
  Block from_mid_page{};  // starts at word 4 of the page: bytes 8..15, then 0..15, then 0..7
  for (size_t i = 0; i < 32; ++i) from_mid_page[i] = page[(8 + i) % 16];
  struct Case {
    const char* name;
    uint8_t word_low;
    Block load;
    std::vector<uint8_t> page;
  };
  const std::vector<Case> cases = {
      {"two different halves: the second overwrites the first", 0x18, Counting(0),
       Slice(Bytes(Counting(0)), 16, 16)},
      {"the page twice", 0x18, twice, page},
      {"the page twice from word 4 of it", 0x1C, from_mid_page, page},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeChip(SmallPageChip());
    OpenProgramming();
    LoadPage(c.word_low, c.load);
    WritePage(0x18);
    Close();
    const sim::ChipState chip = Chip();
    EXPECT_EQ(Slice(chip.flash, 0x30, 16), c.page);
    EXPECT_EQ(std::count(chip.flash.begin(), chip.flash.end(), 0xFF), 8192 - 16);
  }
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
