// Fuse instructions: how a pattern and a value become the four ISP bytes, and the exact
// reports and lines of reading and writing the fuse bytes of a three-fuse and a two-fuse chip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chip.h"
#include "core/fuse_definitions.h"
#include "tests/chip/virtual_chip.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;

struct InstructionCase {
  const char* pattern;  // as written in devices.xml
  Instruction data;
  Instruction expected;
};

TEST(BuildInstructionTest, PatternsAndDataGiveTheInstructionBytes) {
  const std::vector<InstructionCase> cases = {
      // A fuse write: ones and zeros as written, the value in the i bits of the fourth byte.
      {"1010 1100 1010 0000 xxxx xxxx iiii iiii", {0, 0, 0, 0xE2}, {0xAC, 0xA0, 0x00, 0xE2}},
      // A fuse read: the o bits are the chip's answer and go out as zeros.
      {"0101 0000 0000 0000 xxxx xxxx oooo oooo", {0, 0, 0, 0}, {0x50, 0x00, 0x00, 0x00}},
      // i bits in the first three bytes copy data bytes 0 to 2, which the fuse write passes as 0.
      {"iiii iiii iiii iiii iiii iiii iiii iiii", {0, 0, 0, 0x5A}, {0x00, 0x00, 0x00, 0x5A}},
      {"iiii iiii iiii iiii iiii iiii iiii iiii",
       {0x81, 0x42, 0x24, 0x18},
       {0x81, 0x42, 0x24, 0x18}},
      // Upper-case I counts like i; fixed ones stay set whatever the value.
      {"1010 1100 1010 0100 xxxx xxxx 1111 1IiI", {0, 0, 0, 0x05}, {0xAC, 0xA4, 0x00, 0xFD}},
      {"1010 1100 1010 0100 xxxx xxxx 1111 1iii", {0, 0, 0, 0xFF}, {0xAC, 0xA4, 0x00, 0xFF}},
      {"1010 1100 1010 0100 xxxx xxxx xxxx xxxi", {0, 0, 0, 0xFE}, {0xAC, 0xA4, 0x00, 0x00}},
      // Only the first 32 characters count; a short pattern leaves its missing bits 0.
      {"1111 1111 1111 1111 1111 1111 1111 1111 1111", {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"1111 0000 11", {0, 0, 0, 0xFF}, {0xF0, 0xC0, 0x00, 0x00}},
  };
  for (const InstructionCase& c : cases) {
    EXPECT_EQ(BuildInstruction(NormalizeInstructionPattern(c.pattern), c.data), c.expected)
        << c.pattern;
  }
}

class FuseOperationsTest : public VirtualChipTest {};

TEST_F(FuseOperationsTest, WritingThreeFuseBytesSendsThreeInstructionsInOrder) {
  UseDevice("ATmega328P");
  chip().StartTrace();
  EXPECT_TRUE(WriteFuseBytes(0xE2, 0xD9, 0xFD, true));
  // The extended byte's pattern ends in xxxx xiii: only its low three bits go out.
  EXPECT_THAT(chip().Requests(),
              ElementsAre("65", "01", "05 00", "05 01", "05 02", "02 50 00 00 00", "02 58 08 00 00",
                          "02 50 08 00 00", "02 AC A0 00 E2", "02 AC A8 00 D9", "02 AC A4 00 05", "10"));
  EXPECT_THAT(Messages(), ElementsAre(LoggedMessage{"Entering programming mode.", 0, 1},
                                      LoggedMessage{"Programming mode enabled.", 2, 1},
                                      LoggedMessage{"Writing fuse byte (low): 0xE2.", 2, 1},
                                      LoggedMessage{"Writing fuse byte (high): 0xD9.", 2, 1},
                                      LoggedMessage{"Writing fuse byte (extended): 0xFD.", 2, 1},
                                      LoggedMessage{"Programming mode disable.", 0, 1}));
  // The chip has only those three bits: the others read 1, as on silicon.
  EXPECT_EQ(chip().Show("fuses"), "E2 D9 FD");
  log_.clear();
  uint8_t low = 0, high = 0, extended = 0;
  EXPECT_TRUE(ReadFuseBytes(low, high, extended, true));
  EXPECT_EQ(extended, 0xFD);
}

TEST_F(FuseOperationsTest, ReadingThreeFuseBytesUsesTheReadPatterns) {
  UseDevice("ATmega328P");
  chip().Sim("set", {"--fuses", "E2", "D9", "FD"});
  chip().StartTrace();
  uint8_t low = 0, high = 0, extended = 0;
  EXPECT_TRUE(ReadFuseBytes(low, high, extended, true));
  EXPECT_EQ(low, 0xE2);
  EXPECT_EQ(high, 0xD9);
  EXPECT_EQ(extended, 0xFD);
  EXPECT_THAT(chip().Requests(),
              ElementsAre("65", "01", "02 50 00 00 00", "02 58 08 00 00", "02 50 08 00 00", "10"));
  EXPECT_THAT(Messages(), ElementsAre(LoggedMessage{"Entering programming mode.", 0, 1},
                                      LoggedMessage{"Programming mode enabled.", 2, 1},
                                      LoggedMessage{"Fuse byte (low) read: 0xE2.", 2, 1},
                                      LoggedMessage{"Fuse byte (high) read: 0xD9.", 2, 1},
                                      LoggedMessage{"Fuse byte (extended) read: 0xFD.", 2, 1},
                                      LoggedMessage{"Programming mode disable.", 0, 1}));
}

TEST_F(FuseOperationsTest, ATwoFuseChipIgnoresTheExtendedByteBothWays) {
  UseDevice("ATtiny13");
  chip().StartTrace();
  EXPECT_TRUE(WriteFuseBytes(0x7A, 0xFB, 0x00, true));
  EXPECT_THAT(chip().Requests(),
              ElementsAre("65", "01", "05 00", "05 01", "05 02", "02 50 00 00 00", "02 58 08 00 00",
                          "02 AC A0 00 7A", "02 AC A8 00 FB", "10"));
  EXPECT_EQ(chip().Show("fuses"), "7A FB");

  log_.clear();
  uint8_t low = 0, high = 0, extended = 0x5C;
  EXPECT_TRUE(ReadFuseBytes(low, high, extended, true));
  EXPECT_EQ(low, 0x7A);
  EXPECT_EQ(high, 0xFB);
  EXPECT_EQ(extended, 0x5C) << "the output of a fuse byte the chip lacks stays untouched";
  EXPECT_EQ(Messages().size(), 5U);
}

}  // namespace
}  // namespace flashet::test
