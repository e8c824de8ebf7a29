// The window's hooks during a transfer: percentages handed to the ProgressProc (halves to the
// even neighbour), the progress bar, the message pump, and the cancel byte at its checks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/link.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const LoggedMessage kCancelled{"Operation cancelled by user!", 1, 1};

class TransferHooksTest : public VirtualChipTest {
 protected:
  void SetUp() override {
    UseDevice("ATmega328P");
    chip().StartTrace();
  }

  bool WriteFlash(TVTXHexFile& image, RecordingHooks& hooks) {
    return WriteFlashMemory(image, false, hooks.hooks());
  }
  bool ReadFlash(TVTXHexFile& image, int64_t count, RecordingHooks& hooks) {
    return ReadFlashMemory(image, count, hooks.hooks());
  }
  bool WriteEEPROM(TVTXHexFile& image, RecordingHooks& hooks) {
    return WriteEEPROMMemory(image, hooks.hooks());
  }
  bool ReadEEPROM(TVTXHexFile& image, int64_t count, RecordingHooks& hooks) {
    return ReadEEPROMMemory(image, count, hooks.hooks());
  }
};

TEST_F(TransferHooksTest, FlashWriteReportsEveryBlockWithHalvesRoundedToEven) {
  RecordingHooks hooks;
  TVTXHexFile image;
  FillImage(image, 8 * 32, 1);
  EXPECT_TRUE(WriteFlash(image, hooks));
  // round(b / 8 × 100): 12.5 → 12, 37.5 → 38, 62.5 → 62, 87.5 → 88.
  EXPECT_THAT(hooks.percents(), ElementsAre(0, 12, 25, 38, 50, 62, 75, 88));
  EXPECT_EQ(hooks.pump_calls(), 8);
  EXPECT_THAT(hooks.maxima(), ElementsAre(8));
  EXPECT_THAT(hooks.positions(), ElementsAre(0, 2, 4, 6));
}

TEST_F(TransferHooksTest, FlashReadReportsEveryTwentiethBlock) {
  RecordingHooks hooks;
  TVTXHexFile image;
  EXPECT_TRUE(ReadFlash(image, 45 * 32, hooks));
  // Blocks 0, 20 and 40 of 45: round(b / 44 × 100).
  EXPECT_THAT(hooks.percents(), ElementsAre(0, 45, 91));
  EXPECT_EQ(hooks.pump_calls(), 3);
  EXPECT_THAT(hooks.maxima(), ElementsAre(45));
  EXPECT_THAT(hooks.positions(), ElementsAre(0, 0, 20, 40));
}

TEST_F(TransferHooksTest, EEPROMReadReportsEveryFourthBlock) {
  RecordingHooks hooks;
  TVTXHexFile image;
  EXPECT_TRUE(ReadEEPROM(image, 512, hooks));
  // Blocks 0, 4, 8, 12 of 16: round(b / 15 × 100).
  EXPECT_THAT(hooks.percents(), ElementsAre(0, 27, 53, 80));
  EXPECT_EQ(hooks.pump_calls(), 4);
  EXPECT_THAT(hooks.maxima(), ElementsAre(15));
  EXPECT_THAT(hooks.positions(), ElementsAre(0, 4, 8, 12));
}

TEST_F(TransferHooksTest, EEPROMWriteReportsEveryEvenBlock) {
  RecordingHooks hooks;
  TVTXHexFile image;
  FillImage(image, 5 * 32, 2);
  EXPECT_TRUE(WriteEEPROM(image, hooks));
  EXPECT_THAT(hooks.percents(), ElementsAre(0, 50, 100));
  EXPECT_EQ(hooks.pump_calls(), 3);
  EXPECT_THAT(hooks.maxima(), ElementsAre(5));
  EXPECT_THAT(hooks.positions(), ElementsAre(0, 2, 4));
}

// A transfer of one block would divide 0 by 0: the one block is the whole transfer.
TEST_F(TransferHooksTest, OneBlockTransfersReportOneHundredPercent) {
  {
    RecordingHooks hooks;
    TVTXHexFile image;
    EXPECT_TRUE(ReadFlash(image, 32, hooks));
    EXPECT_THAT(hooks.percents(), ElementsAre(100));
  }
  {
    RecordingHooks hooks;
    TVTXHexFile image;
    EXPECT_TRUE(ReadEEPROM(image, 20, hooks));
    EXPECT_THAT(hooks.percents(), ElementsAre(100));
  }
  {
    RecordingHooks hooks;
    TVTXHexFile image;
    FillImage(image, 32, 3);
    EXPECT_TRUE(WriteEEPROM(image, hooks));
    EXPECT_THAT(hooks.percents(), ElementsAre(100));
  }
  {
    RecordingHooks hooks;
    TVTXHexFile image;
    FillImage(image, 32, 4);
    EXPECT_TRUE(WriteFlash(image, hooks));
    EXPECT_THAT(hooks.percents(), ElementsAre(0)) << "flash writes report before each block";
  }
}

TEST_F(TransferHooksTest, CancelDuringAnEEPROMWriteEndsTheLineBeforeTheCancelMessage) {
  RecordingHooks hooks;
  hooks.CancelOnProgress(2);  // during block 2
  TVTXHexFile image;
  FillImage(image, 8 * 32, 5);
  EXPECT_FALSE(WriteEEPROM(image, hooks));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing EEPROM."), kDot, kDot,
                                                    kEmptyLine, kCancelled})));
  EXPECT_EQ(chip().CountRequests(CMD_WRITE_EEPROM), 3);
}

TEST_F(TransferHooksTest, CancelFromTheMessagePumpStopsAnEEPROMReadWithoutTheEmptyLine) {
  RecordingHooks hooks;
  hooks.CancelOnPump(2);  // the pump runs at blocks 0 and 4
  TVTXHexFile image;
  EXPECT_FALSE(ReadEEPROM(image, 512, hooks));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame({MessageLine("Reading EEPROM."), kDot, kDot, kCancelled})));
  EXPECT_EQ(chip().CountRequests(CMD_READ_EEPROM), 5);
  EXPECT_EQ(image.GetSize(), 5 * 32) << "the blocks read so far stay in the image";
}

TEST_F(TransferHooksTest, CancelDuringAFlashReadStillEndsWithTheEmptyLine) {
  RecordingHooks hooks;
  hooks.CancelOnPump(2);
  TVTXHexFile image;
  EXPECT_FALSE(ReadFlash(image, 0, hooks));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame({MessageLine("Reading Flash."), kDot, kDot, kCancelled,
                                        kEmptyLine})));
  EXPECT_EQ(chip().CountRequests(CMD_READ_FLASH), 21);
}

// The cancel byte is checked on even blocks; a cancelled flash write skips its closing page
// write, so the page being filled stays unwritten (and the result says so).
TEST_F(TransferHooksTest, CancelDuringAFlashWriteSkipsTheClosingPageWrite) {
  RecordingHooks hooks;
  hooks.CancelOnPump(2);  // during block 1, seen at block 2
  TVTXHexFile image;
  FillImage(image, 7 * 32, 6);
  EXPECT_FALSE(WriteFlash(image, hooks));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing Flash "), kDot, kCancelled,
                                                    kEmptyLine})));
  EXPECT_THAT(chip().Requests(),
              ElementsAreArray(CheckedFrameRequests({"08 00 20", "08 10 20", "08 20 20"})));
}

// A cancel that arrives after the last check (during the last, odd, block) finds the whole
// image sent: the closing page write still goes out, and the chip holds the whole image.
TEST_F(TransferHooksTest, ACancelAfterTheLastCheckDoesNotLeaveTheLastPageUnwritten) {
  RecordingHooks hooks;
  hooks.CancelOnPump(6);  // blocks 0 to 5: the pump's sixth call is during the last block
  TVTXHexFile image;
  FillImage(image, 6 * 32, 7);
  EXPECT_TRUE(WriteFlash(image, hooks));
  const std::vector<std::string> requests = chip().Requests();
  ASSERT_GE(requests.size(), 2U);
  EXPECT_EQ(requests[requests.size() - 2], "0F 00 50");
  TVTXHexFile flash;
  chip().DumpFlash(flash);
  int64_t difference = -1;
  EXPECT_TRUE(image.CompareWith(flash, difference)) << "first difference at " << difference;
}

}  // namespace
}  // namespace flashet::test
