// A flash write after an erase sends and reads back only the blocks that hold data: a
// bootloader at the end of flash, or a serial number placed there, costs its own blocks and
// not the whole memory's. Without the erase every block up to the image's end is still sent
// and read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/link.h"
#include "core/memory_jobs.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"
#include "tests/support/temp_dir.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::Contains;

constexpr int64_t kFlashSize = 0x8000;  // ATmega328P

struct ErasedWriteCase {
  const char* name;
  uint32_t address;  // where the file's bytes start
  int64_t length;    // how many
  bool serial_at_end;  // a 4-byte serial number at 0x7FF0 besides
  bool erase_first;
  int data_blocks;   // the blocks the write loads and the verification reads
};

class ErasedWriteTest : public VirtualChipTest,
                        public ::testing::WithParamInterface<ErasedWriteCase> {
 protected:
  void SetUp() override { UseDevice("ATmega328P"); }
  TempDir files_;
};

TEST_P(ErasedWriteTest, SendsAndReadsBackOnlyTheBlocksHoldingData) {
  const ErasedWriteCase& c = GetParam();
  TVTXHexFile pattern;
  FillImage(pattern, c.length, 7);
  TVTXHexFile file;
  for (int64_t i = 0; i < c.length; ++i) file.SetByte(pattern.GetByte(i), c.address + i);
  MemoryJob job;
  job.memory = Memory::kFlash;
  job.file_name = files_.file("image.hex");
  file.SaveToFile(job.file_name);
  job.erase_first = c.erase_first;
  job.verify = true;
  if (c.serial_at_end) job.serial = SerialPlacement{0x7FF0, 0x12345678, 4, kFlashSize};

  chip().StartTrace();
  ASSERT_TRUE(WriteMemoryFromFile(job));
  EXPECT_THAT(Messages(), Contains(LoggedMessage{"Flash memory verification succeded.", 2, 1}));
  EXPECT_EQ(chip().CountRequests(CMD_LOAD_FLASH_PAGE), c.data_blocks);
  EXPECT_EQ(chip().CountRequests(CMD_READ_FLASH), c.data_blocks);

  TVTXHexFile expected;
  expected.LoadFromFile(job.file_name);
  if (c.serial_at_end) expected.WriteValue(0x7FF0, 0x12345678, 4, kFlashSize);
  TVTXHexFile flash;
  chip().DumpFlash(flash);
  int64_t address = -1;
  EXPECT_TRUE(flash.CompareWith(expected, address)) << "differs at 0x" << std::hex << address;
}

INSTANTIATE_TEST_SUITE_P(
    Images, ErasedWriteTest,
    ::testing::Values(
        ErasedWriteCase{"AtTheStart", 0x0000, 512, false, true, 16},
        ErasedWriteCase{"BootloaderAtTheEnd", 0x7E00, 512, false, true, 16},
        ErasedWriteCase{"SerialNumberAtTheEnd", 0x0000, 512, true, true, 17},
        ErasedWriteCase{"BlocksBetweenTwoParts", 0x4000, 64, true, true, 3},
        // Without an erase the chip's old bytes must be overwritten: every block is sent.
        ErasedWriteCase{"WithoutEraseEveryBlock", 0x7E00, 512, false, false,
                        static_cast<int>(kFlashSize / 32)}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace flashet::test
