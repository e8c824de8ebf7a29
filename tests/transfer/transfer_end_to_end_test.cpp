// The end-to-end truth of the transfers: what the virtual chip holds after a write, byte for
// byte, and what a read gives back, for small, 32 KB and 256 KB flash, non-paged flash and
// EEPROM; and the chip's physics when flash is written without an erase.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

void ExpectSameContent(const TVTXHexFile& expected, const TVTXHexFile& actual) {
  int64_t difference = -1;
  EXPECT_TRUE(expected.CompareWith(actual, difference))
      << "first difference at 0x" << std::hex << difference << ": expected 0x"
      << static_cast<int>(expected.GetByte(difference)) << ", got 0x"
      << static_cast<int>(actual.GetByte(difference));
}

struct WholeFlashCase {
  const char* device;
  int64_t flash_size;
};

void PrintTo(const WholeFlashCase& c, std::ostream* out) { *out << c.device; }

class WholeFlashTest : public VirtualChipTest,
                       public ::testing::WithParamInterface<WholeFlashCase> {};

// A full image with blank blocks and a blank page in it, written after an erase: the chip
// holds the image byte for byte, and reading it back gives the image again.
TEST_P(WholeFlashTest, WrittenFlashEqualsTheImageAndReadsBackTheSame) {
  const WholeFlashCase& c = GetParam();
  UseDevice(c.device);
  TVTXHexFile image;
  // A blank block, a blank stretch of at least one whole page, and a blank last block.
  FillImage(image, c.flash_size, 11,
            {{64, 96},
             {c.flash_size / 2, c.flash_size / 2 + 512},
             {c.flash_size - 32, c.flash_size}});
  ASSERT_EQ(image.GetSize(), c.flash_size);
  ASSERT_TRUE(WriteFlashMemory(image, true));

  TVTXHexFile flash;
  chip().DumpFlash(flash);
  EXPECT_EQ(flash.GetSize(), c.flash_size);
  ExpectSameContent(image, flash);

  TVTXHexFile read;
  ASSERT_TRUE(ReadFlashMemory(read, 0));
  EXPECT_EQ(read.GetSize(), c.flash_size);
  ExpectSameContent(image, read);
}

INSTANTIATE_TEST_SUITE_P(Devices, WholeFlashTest,
                         ::testing::Values(WholeFlashCase{"ATtiny13", 1024},
                                           WholeFlashCase{"ATtiny15", 1024},
                                           WholeFlashCase{"ATmega328P", 32768},
                                           WholeFlashCase{"ATmega2560", 262144}),
                         [](const ::testing::TestParamInfo<WholeFlashCase>& param) {
                           return std::string(param.param.device);
                         });

class TransferEndToEndTest : public VirtualChipTest {};

// Programming only clears bits: without an erase the chip ends up with old AND new, which a
// read-back compare then catches at the first byte that differs from the file.
TEST_F(TransferEndToEndTest, WritingWithoutEraseLeavesOldAndNewAndTheCompareCatchesIt) {
  UseDevice("ATmega328P");
  TVTXHexFile old_content;
  FillImage(old_content, 4096, 21);
  chip().LoadFlash(old_content);
  TVTXHexFile image;
  FillImage(image, 4096, 22);
  ASSERT_TRUE(WriteFlashMemory(image, false));

  TVTXHexFile flash;
  chip().DumpFlash(flash);
  int64_t first_mismatch = -1;
  for (int64_t address = 0; address < 4096; ++address) {
    const auto anded = static_cast<uint8_t>(old_content.GetByte(address) & image.GetByte(address));
    ASSERT_EQ(flash.GetByte(address), anded) << "address " << address;
    if (first_mismatch < 0 && anded != image.GetByte(address)) first_mismatch = address;
  }
  ASSERT_GE(first_mismatch, 0);

  TVTXHexFile read;
  ASSERT_TRUE(ReadFlashMemory(read, image.GetSize()));
  int64_t difference = -1;
  EXPECT_FALSE(read.CompareWith(image, difference));
  EXPECT_EQ(difference, first_mismatch);

  // The same write after an erase verifies.
  ASSERT_TRUE(WriteFlashMemory(image, true));
  read.Clear();
  ASSERT_TRUE(ReadFlashMemory(read, image.GetSize()));
  ExpectSameContent(image, read);
}

TEST_F(TransferEndToEndTest, EEPROMHoldsWhatWasWrittenAndReadsItBack) {
  UseDevice("ATmega328P");
  TVTXHexFile old_content;
  FillImage(old_content, 1024, 31);
  ASSERT_TRUE(WriteEEPROMMemory(old_content));
  // EEPROM bytes are replaced, not ANDed: the second write wins everywhere it reaches.
  TVTXHexFile image;
  FillImage(image, 1000, 32, {{100, 140}});
  ASSERT_TRUE(WriteEEPROMMemory(image));

  TVTXHexFile eeprom;
  chip().DumpEEPROM(eeprom);
  // The last block goes out whole: the bytes from the image's end to 1023 are written as 0xFF,
  // which is what the image reads there.
  for (int64_t address = 0; address < 1024; ++address) {
    ASSERT_EQ(eeprom.GetByte(address), image.GetByte(address)) << "address " << address;
  }
  TVTXHexFile read;
  ASSERT_TRUE(ReadEEPROMMemory(read, 0));
  EXPECT_EQ(read.GetSize(), 1024);
  ExpectSameContent(eeprom, read);
}

}  // namespace
}  // namespace flashet::test
