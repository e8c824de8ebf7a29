// The exact reports and log lines of flash and EEPROM transfers against the virtual
// programmer: page layout, blank-block skipping, non-paged flash, the extended address above
// 128 KB, size limits, empty images and read counts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

class TransferWireTest : public VirtualChipTest {
 protected:
  void Use(const std::string& device) {
    UseDevice(device);
    chip().StartTrace();
  }
};

struct FlashWriteCase {
  const char* name;
  const char* device;
  int64_t size;
  std::vector<std::pair<int64_t, int64_t>> blank;
  bool erase_first;
  std::vector<std::string> requests;  // between the frame's entry and leave
};

TEST_F(TransferWireTest, FlashWritesSendBlocksAndPagesAsTheDeviceNeeds) {
  const std::vector<FlashWriteCase> cases = {
      // 128-byte pages: block 3 (w = 0x30) ends the first page.
      {"100 bytes", "ATmega328P", 100, {}, false,
       {"08 00 20", "08 10 20", "08 20 20", "08 30 20", "0F 00 30"}},
      // A partly filled second page gets the closing page write at the last block's w.
      {"200 bytes", "ATmega328P", 200, {}, false,
       {"08 00 20", "08 10 20", "08 20 20", "08 30 20", "0F 00 30", "08 40 20", "08 50 20",
        "08 60 20", "0F 00 60"}},
      // After an erase a blank page is neither loaded nor written.
      {"blank first page, erase first", "ATmega328P", 256, {{0, 128}}, true,
       {"06", "08 40 20", "08 50 20", "08 60 20", "08 70 20", "0F 00 70"}},
      {"blank first page, no erase", "ATmega328P", 256, {{0, 128}}, false,
       {"08 00 20", "08 10 20", "08 20 20", "08 30 20", "0F 00 30", "08 40 20", "08 50 20",
        "08 60 20", "08 70 20", "0F 00 70"}},
      // A blank block inside a page is skipped; its page is still written.
      {"blank block, erase first", "ATmega328P", 128, {{32, 64}}, true,
       {"06", "08 00 20", "08 20 20", "08 30 20", "0F 00 30"}},
      // The last page blank after an erase: nothing loaded into it; the closing page write
      // commits the empty buffer, which leaves the erased page as it is.
      {"blank last page, erase first", "ATmega328P", 256, {{128, 256}}, true,
       {"06", "08 00 20", "08 10 20", "08 20 20", "08 30 20", "0F 00 30", "0F 00 70"}},
      // 32-byte pages: every block ends a page, the one at w = 0 included.
      {"one-block pages", "ATtiny13", 70, {}, false,
       {"08 00 20", "0F 00 00", "08 10 20", "0F 00 10", "08 20 20", "0F 00 20"}},
      // Flash written without pages: each block goes out whole with its word address.
      {"non-paged ATtiny15", "ATtiny15", 100, {}, false,
       {"18 00 00 20", "18 00 10 20", "18 00 20 20", "18 00 30 20"}},
      {"non-paged ATtiny12, erase first", "ATtiny12", 96, {{32, 64}}, true,
       {"06", "18 00 00 20", "18 00 20 20"}},
  };
  for (const FlashWriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.device);
    TVTXHexFile image;
    FillImage(image, c.size, 7, c.blank);
    log_.clear();
    EXPECT_TRUE(WriteFlashMemory(image, c.erase_first));
    EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests(c.requests)));
  }
}

TEST_F(TransferWireTest, FlashWriteLogsItsLineOneDotPerThirtyBlocksAndTheEmptyLine) {
  Use("ATmega328P");
  TVTXHexFile image;
  FillImage(image, 100, 1);
  EXPECT_TRUE(WriteFlashMemory(image, false));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing Flash "), kDot, kEmptyLine})));

  // 61 blocks: dots at blocks 0, 30 and 60.
  log_.clear();
  FillImage(image, 61 * 32, 2);
  EXPECT_TRUE(WriteFlashMemory(image, false));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing Flash "), kDot, kDot, kDot,
                                                    kEmptyLine})));
}

TEST_F(TransferWireTest, FlashWriteWithEraseLogsTheEraseFirst) {
  Use("ATmega328P");
  TVTXHexFile image;
  FillImage(image, 32, 3);
  EXPECT_TRUE(WriteFlashMemory(image, true));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Beginning Chip Erase."),
                                                    MessageLine("Chip erased.", 2),
                                                    MessageLine("Writing Flash "), kDot, kEmptyLine})));
  EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests({"06", "08 00 20", "0F 00 00"})));
}

// Above 128 KB the word address needs bits 16 to 23: sent before block 0 and again before
// block 4096 (w = 0x10000), both ways.
TEST_F(TransferWireTest, LargeFlashGetsTheExtendedAddressBeforeBlocksZeroAnd4096) {
  Use("ATmega2560");
  TVTXHexFile image;
  FillImage(image, 0x20000 + 64, 4);
  EXPECT_TRUE(WriteFlashMemory(image, false));
  std::vector<std::string> requests = chip().Requests();
  ASSERT_GT(requests.size(), 7U);
  // The chip's signature is read before the first change, then block 0 gets its address.
  EXPECT_THAT(std::vector<std::string>(requests.begin() + 2, requests.begin() + 7),
              ElementsAre("05 00", "05 01", "05 02", "14 00", "08 00 20"));
  const auto bank_one = std::find(requests.begin(), requests.end(), "14 01");
  ASSERT_NE(bank_one, requests.end());
  // Block 4095 ends its page; block 4096 is the first load after the second address.
  EXPECT_THAT(std::vector<std::string>(bank_one - 2, requests.end()),
              ElementsAre("08 F0 20", "0F FF F0", "14 01", "08 00 20", "08 10 20", "0F 00 10",
                          "10"));
  EXPECT_EQ(chip().CountRequests(CMD_SET_EXT_ADDRESS), 2);

  chip().StartTrace();
  TVTXHexFile read;
  EXPECT_TRUE(ReadFlashMemory(read, 0x20000 + 64));
  requests = chip().Requests();
  EXPECT_EQ(requests[2], "14 00");
  EXPECT_EQ(requests[3], "09 00 00 20");
  EXPECT_THAT(std::vector<std::string>(requests.end() - 5, requests.end()),
              ElementsAre("09 FF F0 20", "14 01", "09 00 00 20", "09 00 10 20", "10"));
  EXPECT_EQ(chip().CountRequests(CMD_SET_EXT_ADDRESS), 2);
}

TEST_F(TransferWireTest, FlashOfExactly128KBNeverGetsTheExtendedAddress) {
  Use("ATmega1284P");
  TVTXHexFile image;
  FillImage(image, 0x20000, 5);
  EXPECT_TRUE(WriteFlashMemory(image, false));
  TVTXHexFile read;
  EXPECT_TRUE(ReadFlashMemory(read, 0));
  EXPECT_EQ(read.GetSize(), 0x20000);
  EXPECT_EQ(chip().CountRequests(CMD_SET_EXT_ADDRESS), 0);
  EXPECT_EQ(chip().CountRequests(CMD_READ_FLASH), 4096);
}

struct SizeLimitCase {
  const char* name;
  bool flash;
  int64_t size;
  bool accepted;
};

TEST_F(TransferWireTest, ImagesUpToTheMemorySizeAreWrittenAndOneByteMoreIsRefused) {
  Use("ATmega328P");
  const std::vector<SizeLimitCase> cases = {
      {"flash, exactly full", true, 32768, true},
      {"flash, one byte more", true, 32769, false},
      {"EEPROM, exactly full", false, 1024, true},
      {"EEPROM, one byte more", false, 1025, false},
  };
  for (const SizeLimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    chip().StartTrace();
    log_.clear();
    TVTXHexFile image;
    FillImage(image, c.size, 6);
    const bool written =
        c.flash ? WriteFlashMemory(image, true)
                : WriteEEPROMMemory(image);
    EXPECT_EQ(written, c.accepted);
    if (c.accepted) continue;
    const std::string refusal = c.flash ? "File content is too big to fit in Flash memory!"
                                        : "File content is too big to fit in EEPROM.";
    EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine(refusal, 1)})));
    // Nothing written, and no erase.
    EXPECT_THAT(chip().Requests(), ElementsAreArray(FramedRequests({})));
  }
}

TEST_F(TransferWireTest, EmptyImagesSendNothingButLogTheirLines) {
  Use("ATmega328P");
  TVTXHexFile empty;
  EXPECT_TRUE(WriteFlashMemory(empty, false));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing Flash "), kEmptyLine})));
  EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests({})));

  chip().StartTrace();
  log_.clear();
  EXPECT_TRUE(WriteFlashMemory(empty, true));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Beginning Chip Erase."),
                                                    MessageLine("Chip erased.", 2),
                                                    MessageLine("Writing Flash "), kEmptyLine})));
  EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests({"06"})));

  chip().StartTrace();
  log_.clear();
  EXPECT_TRUE(WriteEEPROMMemory(empty));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing EEPROM."), kEmptyLine})));
  EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests({})));
}

TEST_F(TransferWireTest, FlashReadOfACountReadsWholeBlocksFromAddressZero) {
  Use("ATmega328P");
  TVTXHexFile image;
  EXPECT_TRUE(ReadFlashMemory(image, 100));
  EXPECT_EQ(image.GetSize(), 128);
  EXPECT_THAT(chip().Requests(), ElementsAreArray(FramedRequests(
                                     {"09 00 00 20", "09 00 10 20", "09 00 20 20", "09 00 30 20"})));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Reading Flash."), kDot, kEmptyLine})));
}

TEST_F(TransferWireTest, FlashReadOfCountZeroReadsTheWholeFlashWithADotEveryTwentyBlocks) {
  Use("ATtiny13");
  TVTXHexFile image;
  EXPECT_TRUE(ReadFlashMemory(image, 0));
  EXPECT_EQ(image.GetSize(), 1024);
  EXPECT_EQ(chip().CountRequests(CMD_READ_FLASH), 32);
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame({MessageLine("Reading Flash."), kDot, kDot, kEmptyLine})));
}

TEST_F(TransferWireTest, EEPROMReadOfTheWholeMemoryDotsEveryFourBlocks) {
  Use("ATmega8");  // 512 bytes of EEPROM
  TVTXHexFile image;
  EXPECT_TRUE(ReadEEPROMMemory(image, 0));
  EXPECT_EQ(image.GetSize(), 512);
  std::vector<std::string> reads;
  for (int block = 0; block < 16; ++block) {
    char text[16];
    std::snprintf(text, sizeof text, "0D %02X %02X", (block * 32) >> 8, (block * 32) & 0xFF);
    reads.emplace_back(text);
  }
  EXPECT_THAT(chip().Requests(), ElementsAreArray(FramedRequests(reads)));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Reading EEPROM."), kDot, kDot, kDot,
                                                    kDot, kEmptyLine})));
}

TEST_F(TransferWireTest, EEPROMWriteSendsEveryBlockWithItsByteAddress) {
  Use("ATmega328P");
  TVTXHexFile image;
  FillImage(image, 300, 8, {{64, 96}});  // a blank block is written all the same
  EXPECT_TRUE(WriteEEPROMMemory(image));
  std::vector<std::string> writes;
  for (int block = 0; block < 10; ++block) {
    char text[16];
    std::snprintf(text, sizeof text, "0E %02X %02X", (block * 32) >> 8, (block * 32) & 0xFF);
    writes.emplace_back(text);
  }
  EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests(writes)));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Writing EEPROM."), kDot, kDot, kDot,
                                                    kDot, kDot, kEmptyLine})));
}

}  // namespace
}  // namespace flashet::test
