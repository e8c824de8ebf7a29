// Rules of the silicon that a programmer must not be able to get round on the virtual AVR: ISP
// cannot change SPIEN, lock bits the device lacks read 1, and a chip pulled from the socket is
// gone at once, also while a job holds its folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/sim/sim_harness.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace sim_silicon_rules {

constexpr uint8_t kSpienMask = 0x20;

// The harness's ATmega328P-like chip with what the device data tells of SPIEN and the lock
// bits: SPIEN bit 5 of the high fuse, lock bits 0 to 5.
sim::ChipState ChipWithRules(uint8_t high_fuse) {
  sim::ChipState chip = PagedChip();
  chip.spien_fuse = 1;
  chip.spien_mask = kSpienMask;
  chip.lock_bits = 0x3F;
  chip.fuses[1] = high_fuse;
  return chip;
}

class SiliconRulesTest : public SimTest {};

TEST_F(SiliconRulesTest, SerialProgrammingEnableKeepsItsStateOverIsp) {
  struct Case {
    const char* name;
    uint8_t present;
    uint8_t written;
    uint8_t read;
  };
  for (const Case& c : {Case{"unprogramming SPIEN", 0xD9, 0xF9, 0xD9},
                        Case{"programming SPIEN", 0xF9, 0xD9, 0xF9},
                        Case{"the other bits still change", 0xD9, 0x51, 0x51}}) {
    SCOPED_TRACE(c.name);
    MakeChip(ChipWithRules(c.present));
    OpenProgramming();
    Isp(0xAC, 0xA8, 0x00, c.written);
    EXPECT_EQ(Isp(0x58, 0x08, 0x00, 0x00), c.read);
    Close();
    EXPECT_EQ(Chip().fuses[1], c.read);
  }
}

TEST_F(SiliconRulesTest, LockBitsTheDeviceLacksReadOne) {
  MakeChip(ChipWithRules(0xD9));
  OpenProgramming();
  Isp(0xAC, 0xE0, 0x00, 0x00);
  EXPECT_EQ(Isp(0x58, 0x00, 0x00, 0x00), 0xC0);
  EXPECT_EQ(Transact(Request({0x0A}))[1], 0xC0) << "the firmware's own lock read";
  Close();
}

// A chip taken out while a job holds the folder: the tool cannot rewrite the folder until the
// job lets go, yet the job's next instruction already finds no chip, and the fault stays.
TEST_F(SiliconRulesTest, AChipPulledWhileAJobHoldsTheFolderIsGoneAtOnce) {
  MakeChip(ChipWithRules(0xD9));
  OpenProgramming();
  EXPECT_EQ(Isp(0x30, 0x00, 0x00, 0x00), Chip().signature[0]);
  RunningProcess tool(StagedProgram("flashet-sim"), {"fault", folder(), "--no-chip"}, {});
  // The tool leaves its mark before it waits for the folder.
  const std::string marker = sim::PulledChipMarker(folder());
  while (!std::filesystem::exists(marker)) {
    ASSERT_FALSE(tool.WaitForExit(std::chrono::milliseconds(5)).has_value()) << tool.output();
  }
  EXPECT_EQ(Isp(0x30, 0x00, 0x00, 0x00), 0xFF) << "no chip answers the line";
  EXPECT_EQ(Transact(Request({0x01}))[1], 0x01) << "programming mode is refused";
  Close();
  EXPECT_EQ(tool.WaitForExit(std::chrono::seconds(20)), 0);
  EXPECT_TRUE(Chip().faults.no_chip);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace sim_silicon_rules
}  // namespace flashet::test
