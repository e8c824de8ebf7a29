// Transfers that cannot complete: a block read the programmer fails, reports the transport
// could not send, a missing programmer or chip, and a read count no image can hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/link.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "tests/chip/virtual_chip.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Reports, each out and back, before a write's first change: the frame's probe and entry, and
// the chip's three signature bytes.
constexpr const char* kFrameAndSignatureReports = "10";

class TransferFailureTest : public VirtualChipTest {
 protected:
  void SetUp() override {
    UseDevice("ATmega328P");
    chip().StartTrace();
  }
};

TEST_F(TransferFailureTest, AFailedThirdFlashBlockRaisesAfterTheEmptyLineAndTheFrame) {
  chip().Fault("--fail-read-block", "2");
  TVTXHexFile image;
  try {
    ReadFlashMemory(image, 0);
    ADD_FAILURE() << "the failed block read raised nothing";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Reading Flash failed!");
  }
  EXPECT_EQ(image.GetSize(), 64) << "the two blocks read before stay in the image";
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Reading Flash."), kDot,
                                                    MessageLine("Reading Flash failed!", 1),
                                                    kEmptyLine})));
  EXPECT_EQ(chip().CountRequests(CMD_READ_FLASH), 3);
  EXPECT_EQ(chip().Requests().back(), "10");
}

TEST_F(TransferFailureTest, AFailedThirdEEPROMBlockRaisesAfterTheFrameWithoutTheEmptyLine) {
  chip().Fault("--fail-read-block", "2");
  TVTXHexFile image;
  try {
    ReadEEPROMMemory(image, 0);
    ADD_FAILURE() << "the failed block read raised nothing";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Reading EEPROM failed!");
  }
  EXPECT_EQ(image.GetSize(), 64);
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame({MessageLine("Reading EEPROM."), kDot,
                                                    MessageLine("Reading EEPROM failed!", 1)})));
  EXPECT_EQ(chip().Requests().back(), "10");
}

// A reply that never comes leaves the request in the buffer: status 0x09 is a failed read.
TEST_F(TransferFailureTest, ALostReplyToABlockReadIsAFailedRead) {
  chip().Fault("--lose-reply", "3");  // probe, entry, block 0, then block 1's reply
  TVTXHexFile image;
  EXPECT_THROW(ReadFlashMemory(image, 0), Error);
  EXPECT_EQ(image.GetSize(), 32);
}

struct TransferCall {
  const char* name;
  std::function<bool(TVTXHexFile&)> run;
};

std::vector<TransferCall> Transfers() {
  return {
      {"WriteFlashMemory",
       [](TVTXHexFile& image) {
         return WriteFlashMemory(image, false);
       }},
      {"WriteFlashMemory, erase first",
       [](TVTXHexFile& image) {
         return WriteFlashMemory(image, true);
       }},
      {"ReadFlashMemory",
       [](TVTXHexFile& image) {
         return ReadFlashMemory(image, 0);
       }},
      {"WriteEEPROMMemory",
       [](TVTXHexFile& image) {
         return WriteEEPROMMemory(image);
       }},
      {"ReadEEPROMMemory",
       [](TVTXHexFile& image) {
         return ReadEEPROMMemory(image, 0);
       }},
  };
}

TEST_F(TransferFailureTest, EveryTransferEndsAtAFailedFrameWithTheFramesLines) {
  for (const TransferCall& transfer : Transfers()) {
    SCOPED_TRACE(transfer.name);
    TVTXHexFile image;
    FillImage(image, 64, 1);
    chip().Fault("--no-programmer");
    log_.clear();
    EXPECT_FALSE(transfer.run(image));
    EXPECT_THAT(Messages(), ElementsAre(MessageLine("Programmer not found!", 1)));

    chip().Fault("--clear");
    chip().Fault("--no-chip");
    chip().StartTrace();
    log_.clear();
    EXPECT_FALSE(transfer.run(image));
    EXPECT_THAT(Messages(), ElementsAre(kEnteringLine, MessageLine("Entering programming mode failed.", 1)));
    EXPECT_THAT(chip().Requests(), ElementsAre("65", "01", "10"));
    chip().Fault("--clear");
  }
}

// The programmer goes away after the frame's four reports and the signature read's six, so the
// first report of the write is lost: the write must say so instead of reporting success.
TEST_F(TransferFailureTest, AWriteWhoseReportsWereNotSentFails) {
  TVTXHexFile image;
  FillImage(image, 200, 2);

  chip().Fault("--unplug-after", kFrameAndSignatureReports);
  EXPECT_FALSE(WriteFlashMemory(image, false));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame(
                              {MessageLine("Writing Flash "), kDot, kEmptyLine,
                               MessageLine("Writing Flash failed: the programmer did not accept a report!",
                                    1)})));

  chip().Fault("--clear");
  chip().Fault("--unplug-after", kFrameAndSignatureReports);
  log_.clear();
  EXPECT_FALSE(WriteEEPROMMemory(image));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {MessageLine("Writing EEPROM."), kDot, kDot, kDot, kDot, kEmptyLine,
                   MessageLine("Writing EEPROM failed: the programmer did not accept a report!", 1)})));
}

// Writing over a chip that was not erased would only clear bits: a lost erase stops the write.
TEST_F(TransferFailureTest, AFlashWriteStopsWhenItsEraseWasNotSent) {
  TVTXHexFile image;
  FillImage(image, 200, 3);
  chip().Fault("--unplug-after", kFrameAndSignatureReports);
  EXPECT_FALSE(WriteFlashMemory(image, true));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {MessageLine("Beginning Chip Erase."),
                   MessageLine("Chip erase failed: the programmer did not accept a report!", 1)})));
}

// The programmer goes away halfway through: the erase went out, later blocks did not.
TEST_F(TransferFailureTest, AFlashWriteThatLosesItsLaterBlocksFails) {
  TVTXHexFile image;
  FillImage(image, 1024, 4);
  chip().Fault("--unplug-after", "18");  // frame 4, signature 6, erase 2, then six blocks
  EXPECT_FALSE(WriteFlashMemory(image, true));
  const std::vector<LoggedMessage>& messages = Messages();
  ASSERT_GE(messages.size(), 2U);
  EXPECT_EQ(messages[messages.size() - 2],
            MessageLine("Writing Flash failed: the programmer did not accept a report!", 1));
  EXPECT_THAT(Texts(), ::testing::Contains("Chip erased."));
}

// A count past what an image holds (512 KB) is refused before a block is read.
TEST_F(TransferFailureTest, ReadCountsBeyondTheImageAreRefused) {
  TVTXHexFile image;
  EXPECT_FALSE(ReadFlashMemory(image, 0x80001));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {MessageLine("Reading Flash."),
                   MessageLine("Reading Flash failed: 524289 bytes do not fit in the image!", 1),
                   kEmptyLine})));
  log_.clear();
  EXPECT_FALSE(ReadEEPROMMemory(image, 0x100000));
  EXPECT_THAT(Messages(),
              ElementsAreArray(InFrame(
                  {MessageLine("Reading EEPROM."),
                   MessageLine("Reading EEPROM failed: 1048576 bytes do not fit in the image!", 1)})));
  EXPECT_EQ(chip().CountRequests(CMD_READ_FLASH) + chip().CountRequests(CMD_READ_EEPROM), 0);
}

}  // namespace
}  // namespace flashet::test
