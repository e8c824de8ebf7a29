// Device descriptions the operations must refuse before they send anything to the chip: fuse
// bytes without usable instruction patterns, and flash pages the block writer cannot fill.
// Runs against test_devices.xml.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/chip/virtual_chip.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

const LoggedMessage& kEntering = kEnteringLine;
const LoggedMessage& kEnabled = kEnabledLine;
const LoggedMessage& kDisable = kDisableLine;

class DeviceDescriptionTest : public VirtualChipTest {
 protected:
  void Use(const std::string& device) {
    UseDevice(device, TestDevicesFile());
    chip().StartTrace();
  }
  // The error an operation raised, or "" when it raised none.
  template <typename Operation>
  std::string ErrorOf(Operation operation) {
    try {
      operation();
    } catch (const Error& error) {
      return error.what();
    }
    return "";
  }
};

TEST_F(DeviceDescriptionTest, FuseBytesWithoutAReadPatternAreNotRead) {
  Use("TESTNOREAD");
  uint8_t low = 0x11, high = 0x22, extended = 0x33;
  EXPECT_EQ(ErrorOf([&] { ReadFuseBytes(low, high, extended, true); }),
            "Read fuse instruction definition for TESTNOREAD invalid!");
  EXPECT_THAT(Messages(), ElementsAre(kEntering, kEnabled, kDisable));
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
  EXPECT_EQ(low, 0x11);
}

TEST_F(DeviceDescriptionTest, FuseBytesWithoutAWritePatternNameTheFailureInTheWindowsForm) {
  Use("TESTNOWRITE");
  const std::string error = ErrorOf([] { WriteFuseBytes(0x62, 0xD9, 0xFF, true); });
  EXPECT_THAT(error, StartsWith("Write fuse instruction definition for TESTNOWRITE invalid! "));
  EXPECT_GT(error.size(), std::string("Write fuse instruction definition for TESTNOWRITE invalid! ").size())
      << "the window's form carries the underlying failure";
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
  EXPECT_EQ(chip().Show("fuses"), "62");
}

TEST_F(DeviceDescriptionTest, FuseBytesWithoutAWritePatternEndAtInvalidInTheLibrarysForm) {
  Use("TESTNOWRITE");
  EXPECT_EQ(ErrorOf([] {
              WriteFuseBytes(0x62, 0xD9, 0xFF, true, FusePatternErrorForm::kLibrary);
            }),
            "Write fuse instruction definition for TESTNOWRITE invalid!");
  EXPECT_THAT(Messages(), ElementsAre(kEntering, kEnabled, kDisable));
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
}

// A pattern with fewer than 32 bits would send made-up instruction bits to the chip.
TEST_F(DeviceDescriptionTest, ShortPatternsAreRefusedBeforeAnInstructionGoesOut) {
  Use("TESTSHORTPATTERN");
  uint8_t low = 0x11, high = 0x22, extended = 0x33;
  EXPECT_EQ(ErrorOf([&] { ReadFuseBytes(low, high, extended, true); }),
            "Read fuse instruction definition for TESTSHORTPATTERN invalid!");
  EXPECT_EQ(ErrorOf([] { WriteFuseBytes(0x00, 0x00, 0x00, true, FusePatternErrorForm::kLibrary); }),
            "Write fuse instruction definition for TESTSHORTPATTERN invalid!");
  EXPECT_THAT(ErrorOf([] { WriteFuseBytes(0x00, 0x00, 0x00, true); }),
              StartsWith("Write fuse instruction definition for TESTSHORTPATTERN invalid! "));
  EXPECT_EQ(chip().CountRequests(CMD_SPI_INSTRUCTION), 0);
  EXPECT_EQ(chip().Show("fuses"), "62");
  EXPECT_EQ(low, 0x11);
}

TEST_F(DeviceDescriptionTest, ADeviceWithoutFuseBytesRunsTheFrameAndSendsNoInstruction) {
  Use("TESTNOFUSES");
  uint8_t low = 0x11, high = 0x22, extended = 0x33;
  EXPECT_TRUE(ReadFuseBytes(low, high, extended, true));
  EXPECT_TRUE(WriteFuseBytes(0x00, 0x00, 0x00, true));
  EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10", "65", "01", "10"));
  EXPECT_THAT(Messages(), ElementsAre(kEntering, kEnabled, kDisable, kEntering, kEnabled, kDisable));
  EXPECT_EQ(low, 0x11);
  EXPECT_EQ(high, 0x22);
  EXPECT_EQ(extended, 0x33);
}

// The block writer sends 32 bytes per report and the page's word address in one byte; pages
// that are not whole blocks, or longer than 256 words, would be written wrongly. Such a device
// is refused before the chip is erased. (Pages below a block go through ISP instructions.)
TEST_F(DeviceDescriptionTest, FlashPagesTheBlockWriterCannotFillAreRefusedBeforeTheErase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"TESTPAGE0", "0"}, {"TESTPAGE48", "48"}, {"TESTPAGE1024", "1024"}};
  for (const auto& [device, page_size] : cases) {
    SCOPED_TRACE(device);
    // The virtual programmer will not build such a chip; a regular one stands in, since the
    // refusal comes from the core's description alone.
    ASSERT_TRUE(LoadDeviceFile(TestDevicesFile()));
    chip_ = std::make_unique<VirtualChip>("ATmega328P", ShippedDevicesFile());
    chip().BindThisProcess();
    ASSERT_TRUE(FindDeviceByName(device));
    chip().StartTrace();
    log_.clear();
    TVTXHexFile image;
    const uint8_t bytes[] = {0x01, 0x02, 0x03};
    image.WriteBytes(bytes, sizeof bytes, 0);
    EXPECT_FALSE(WriteFlashMemory(image, true));
    EXPECT_THAT(Messages(),
                ElementsAre(kEntering, kEnabled,
                            LoggedMessage{"Flash page size of " + device + " (" + page_size +
                                              " bytes) is not supported!",
                                          1, 1},
                            kDisable));
    EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
  }
}

// A 16-byte page on a device without POLL_RDY: each page goes out through the programmer's own
// page write, which waits for the chip, so no raw ready poll is ever sent.
TEST_F(DeviceDescriptionTest, SmallPagesWithoutReadyPollingUseThePageWriteAndNoPoll) {
  Use("TESTPAGE16");
  TVTXHexFile image;
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  image.WriteBytes(bytes.data(), static_cast<int64_t>(bytes.size()), 0);
  EXPECT_TRUE(WriteFlashMemory(image, true));
  int polls = 0;
  int page_writes = 0;
  for (const std::string& request : chip().Requests()) {
    if (request.rfind("02 F0", 0) == 0) ++polls;
    if (request.rfind("0F ", 0) == 0) ++page_writes;
  }
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(page_writes, 3);
  TVTXHexFile flash;
  chip().DumpFlash(flash);
  int64_t address = 0;
  EXPECT_TRUE(flash.CompareWith(image, address)) << address;
}

}  // namespace
}  // namespace flashet::test
