// The virtual AVR's programming physics, as the firmware's commands reach it: flash only
// clears bits until an erase, the page buffer, the extended address, EEPROM, EESAVE, fuse and
// lock bytes through ISP instructions, and the lock modes.
#include <gmock/gmock.h>

#include "tests/sim/sim_harness.h"

namespace flashet::test {
namespace {

class FlashPhysicsTest : public SimTest {
 protected:
  void SetUp() override { MakeChip(PagedChip()); }
};

TEST_F(FlashPhysicsTest, WritingTwiceWithoutEraseAndsAndEraseBlanks) {
  OpenProgramming();
  LoadPage(0, Filled(0xF0));
  WritePage(0);
  LoadPage(0, Filled(0x3C));
  WritePage(0);
  EXPECT_EQ(ReadFlashBlock(0), std::make_pair(uint8_t{1}, Filled(0x30)));
  EXPECT_EQ(Transact(Request({0x06}))[1], 0);
  EXPECT_EQ(ReadFlashBlock(0), std::make_pair(uint8_t{1}, Filled(0xFF)));
}

TEST_F(FlashPhysicsTest, PageLoadPlacesWordsByTheLowAddressByteWithinThePage) {
  OpenProgramming();
  // 64 words per page: the low byte 0x50 is word 16 of its page, whatever page it names.
  LoadPage(0x50, Counting(0));
  WritePage(0x0140);  // the page of words 0x140..0x17F, bytes 0x280..0x2FF
  Close();
  const sim::ChipState chip = Chip();
  EXPECT_EQ(Slice(chip.flash, 0x280 + 32, 32), Bytes(Counting(0)));
  EXPECT_EQ(Slice(chip.flash, 0x280, 32), std::vector<uint8_t>(32, 0xFF));
  EXPECT_EQ(Slice(chip.flash, 0x280 + 64, 64), std::vector<uint8_t>(64, 0xFF));
  EXPECT_EQ(std::count(chip.flash.begin(), chip.flash.end(), 0xFF), 32768 - 32);
}

TEST_F(FlashPhysicsTest, PageWriteBlanksTheBuffer) {
  OpenProgramming();
  LoadPage(0, Filled(0x0F));
  WritePage(0);
  WritePage(64);  // nothing loaded since: the next page stays blank
  EXPECT_EQ(ReadFlashBlock(64).second, Filled(0xFF));
  EXPECT_EQ(ReadFlashBlock(0).second, Filled(0x0F));
}

TEST_F(FlashPhysicsTest, PageWriteOutsideTheFlashIsIgnoredNotWrapped) {
  OpenProgramming();
  LoadPage(0, Filled(0x00));
  WritePage(0x4000);  // word 0x4000 = byte 0x8000, just past 32 KiB
  Close();
  const sim::ChipState chip = Chip();
  EXPECT_EQ(std::count(chip.flash.begin(), chip.flash.end(), 0xFF), 32768);
}

TEST_F(FlashPhysicsTest, ProgrammedContentSurvivesCloseAndLibraryReload) {
  OpenProgramming();
  LoadPage(0, Counting(1));
  WritePage(0);
  WriteEepromBlock(0x20, Counting(7));
  Close();
  Reload();
  OpenProgramming();
  EXPECT_EQ(ReadFlashBlock(0).second, Counting(1));
  EXPECT_EQ(ReadEepromBlock(0x20).second, Counting(7));
}

TEST_F(FlashPhysicsTest, ReleasingTheLibraryWithoutDisconnectKeepsTheChip) {
  OpenProgramming();
  LoadPage(0, Counting(9));
  WritePage(0);
  Reload();  // no CUSBDisconnect: a real chip keeps what it was given all the same
  EXPECT_EQ(Slice(Chip().flash, 0, 32), Bytes(Counting(9)));
}

class LargeFlashTest : public SimTest {
 protected:
  void SetUp() override { MakeChip(LargeChip()); }
};

TEST_F(LargeFlashTest, ExtendedAddressSelectsWordsAbove64K) {
  OpenProgramming();
  SetExtendedAddress(1);
  LoadPage(0, Counting(0x40));
  WritePage(0);  // word 0x10000 = byte 0x20000
  EXPECT_EQ(ReadFlashBlock(0).second, Counting(0x40));
  SetExtendedAddress(0);
  EXPECT_EQ(ReadFlashBlock(0).second, Filled(0xFF));
  Close();
  const sim::ChipState chip = Chip();
  EXPECT_EQ(Slice(chip.flash, 0x20000, 32),
            Bytes(Counting(0x40)));
  EXPECT_EQ(std::count(chip.flash.begin(), chip.flash.end(), 0xFF), 262144 - 32);
}

class NonPagedFlashTest : public SimTest {
 protected:
  void SetUp() override { MakeChip(NonPagedChip()); }
};

TEST_F(NonPagedFlashTest, BlockWritesProgramDirectlyAndOnlyClearBits) {
  OpenProgramming();
  WriteFlashBlock(0x10, Filled(0xAA));
  WriteFlashBlock(0x10, Filled(0x0F));
  EXPECT_EQ(ReadFlashBlock(0x10).second, Filled(0x0A));
  // A page buffer belongs to paged chips only.
  LoadPage(0, Filled(0x00));
  WritePage(0);
  EXPECT_EQ(ReadFlashBlock(0).second, Filled(0xFF));
}

TEST_F(FlashPhysicsTest, NonPagedBlockWriteMeansNothingToAPagedChip) {
  OpenProgramming();
  WriteFlashBlock(0, Filled(0x00));
  EXPECT_EQ(ReadFlashBlock(0).second, Filled(0xFF));
}

TEST_F(FlashPhysicsTest, EepromWritesReplaceBytes) {
  OpenProgramming();
  WriteEepromBlock(0x3E0, Filled(0x00));
  WriteEepromBlock(0x3E0, Counting(0xA0));
  EXPECT_EQ(ReadEepromBlock(0x3E0).second, Counting(0xA0));
}

// Chip erase against the EESAVE fuse bit (bit 3 of the high fuse byte).
struct EesaveCase {
  uint8_t high_fuse;
  bool eeprom_kept;
};

class EesaveTest : public SimTest, public ::testing::WithParamInterface<EesaveCase> {};

TEST_P(EesaveTest, EraseKeepsEepromOnlyWhenEesaveIsProgrammed) {
  sim::ChipState chip = PagedChip();
  chip.fuses[1] = GetParam().high_fuse;
  chip.flash.assign(chip.flash.size(), 0x00);
  chip.eeprom.assign(chip.eeprom.size(), 0x42);
  chip.lock = 0xFC;
  MakeChip(chip);
  OpenProgramming();
  Transact(Request({0x06}));
  Close();
  const sim::ChipState after = Chip();
  EXPECT_EQ(std::count(after.flash.begin(), after.flash.end(), 0xFF), 32768);
  EXPECT_EQ(after.lock, 0xFF);
  EXPECT_EQ(after.eeprom, std::vector<uint8_t>(1024, GetParam().eeprom_kept ? 0x42 : 0xFF));
}

INSTANTIATE_TEST_SUITE_P(HighFuse, EesaveTest,
                         ::testing::Values(EesaveCase{0xD9, false}, EesaveCase{0xD1, true},
                                           EesaveCase{0xF7, true}, EesaveCase{0x08, false}));

// Fuse bytes through the ISP instructions a real AVR decodes.
struct FuseCase {
  const char* name;
  int index;
  uint8_t write_b1;
  uint8_t read_b0;
  uint8_t read_b1;
};

void PrintTo(const FuseCase& fuse, std::ostream* out) { *out << fuse.name; }

class FuseInstructionTest : public SimTest, public ::testing::WithParamInterface<FuseCase> {};

TEST_P(FuseInstructionTest, WriteThenReadGivesTheValueAndTouchesNoOtherByte) {
  MakeChip(PagedChip());
  OpenProgramming();
  const FuseCase& fuse = GetParam();
  // A write instruction echoes its third byte while the fourth goes in.
  EXPECT_EQ(Isp(0xAC, fuse.write_b1, 0x00, 0x5A), 0x00);
  EXPECT_EQ(Isp(fuse.read_b0, fuse.read_b1, 0x00, 0x00), 0x5A);
  EXPECT_EQ(Isp(0xAC, fuse.write_b1, 0x00, 0xA5), 0x00);
  EXPECT_EQ(Isp(fuse.read_b0, fuse.read_b1, 0x00, 0x00), 0xA5) << "fuses are rewritten whole";
  Close();
  std::array<uint8_t, 3> expected = PagedChip().fuses;
  expected[static_cast<size_t>(fuse.index)] = 0xA5;
  EXPECT_EQ(Chip().fuses, expected);
}

INSTANTIATE_TEST_SUITE_P(EachFuseByte, FuseInstructionTest,
                         ::testing::Values(FuseCase{"low", 0, 0xA0, 0x50, 0x00},
                                           FuseCase{"high", 1, 0xA8, 0x58, 0x08},
                                           FuseCase{"extended", 2, 0xA4, 0x50, 0x08}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(NonPagedFlashTest, FuseByteTheDeviceLacksReadsFFAndIgnoresWrites) {
  OpenProgramming();
  EXPECT_EQ(Isp(0xAC, 0xA4, 0x00, 0x00), 0x00);
  EXPECT_EQ(Isp(0x50, 0x08, 0x00, 0x00), 0xFF);
  EXPECT_EQ(Isp(0x58, 0x08, 0x00, 0x00), 0xD9);
  Close();
  EXPECT_EQ(Chip().fuses[2], 0xFF);
}

TEST_F(FlashPhysicsTest, OtherInstructionsAnswerAsTheChipDoes) {
  sim::ChipState chip = PagedChip();
  chip.flash[0x11] = 0xBE;
  chip.flash[0x10] = 0xEF;
  chip.eeprom[0x123] = 0x77;
  MakeChip(chip);
  OpenProgramming();
  EXPECT_EQ(Isp(0x30, 0x00, 0x01, 0x00), 0x95) << "signature byte 1";
  EXPECT_EQ(Isp(0x20, 0x00, 0x08, 0x00), 0xEF) << "flash low byte of word 8";
  EXPECT_EQ(Isp(0x28, 0x00, 0x08, 0x00), 0xBE) << "flash high byte of word 8";
  EXPECT_EQ(Isp(0xA0, 0x01, 0x23, 0x00), 0x77) << "EEPROM byte";
  EXPECT_EQ(Isp(0xAC, 0x53, 0x00, 0x00), 0x00) << "programming enable echoes byte 3";
  EXPECT_EQ(Isp(0xF0, 0x00, 0x00, 0x00), 0x00) << "never busy";
  EXPECT_EQ(Isp(0x12, 0x34, 0x56, 0x78), 0xFF) << "unknown instruction";
  EXPECT_EQ(Isp(0xC0, 0x00, 0x05, 0x99), 0x05) << "EEPROM byte write echoes byte 3";
  EXPECT_EQ(Isp(0xA0, 0x00, 0x05, 0x00), 0x99);
}

TEST_F(FlashPhysicsTest, LockBitsAreOnlyClearedAndOnlyEraseSetsThemAgain) {
  OpenProgramming();
  Transact(Request({0x0B, 0xFE}));
  Transact(Request({0x0B, 0xFF}));
  EXPECT_EQ(Transact(Request({0x0A}))[1], 0xFE);
  Isp(0xAC, 0xE0, 0x00, 0xFD);  // the ISP lock write clears bits as well
  EXPECT_EQ(Isp(0x58, 0x00, 0x00, 0x00), 0xFC);
  Transact(Request({0x06}));
  EXPECT_EQ(Transact(Request({0x0A}))[1], 0xFF);
}

// What each lock mode leaves possible (LB1 = bit 0, LB2 = bit 1).
struct LockModeCase {
  uint8_t lock;
  bool writes_take;
  bool reads_show;
};

class LockModeTest : public SimTest, public ::testing::WithParamInterface<LockModeCase> {};

TEST_P(LockModeTest, GuardsWritesAndReadBackAsTheAvrDoes) {
  sim::ChipState chip = PagedChip();
  chip.flash[0] = 0x11;
  chip.eeprom[0] = 0x22;
  chip.lock = GetParam().lock;
  MakeChip(chip);
  OpenProgramming();
  LoadPage(0, Filled(0x00));
  WritePage(0);
  WriteEepromBlock(0x20, Filled(0x00));
  Isp(0xAC, 0xA0, 0x00, 0x00);
  const auto [flash_status, flash] = ReadFlashBlock(0);
  const auto [eeprom_status, eeprom] = ReadEepromBlock(0);
  EXPECT_EQ(flash_status, 1);
  EXPECT_EQ(eeprom_status, 1);
  if (GetParam().reads_show) {
    EXPECT_EQ(flash[0], GetParam().writes_take ? 0x00 : 0x11);
    EXPECT_EQ(eeprom[0], 0x22);
  } else {
    EXPECT_EQ(flash, Filled(0x00)) << "a read-locked chip hides its content";
    EXPECT_EQ(eeprom, Filled(0x00));
  }
  Close();
  const sim::ChipState after = Chip();
  EXPECT_EQ(after.flash[0], GetParam().writes_take ? 0x00 : 0x11);
  EXPECT_EQ(after.eeprom[0x20], GetParam().writes_take ? 0x00 : 0xFF);
  EXPECT_EQ(after.fuses[0], GetParam().writes_take ? 0x00 : 0x62);
}

INSTANTIATE_TEST_SUITE_P(LockByte, LockModeTest,
                         ::testing::Values(LockModeCase{0xFF, true, true},
                                           LockModeCase{0xFE, false, true},
                                           LockModeCase{0xFC, false, false}));

}  // namespace
}  // namespace flashet::test
