// Flash pages smaller than a 32-byte block (the ATtiny841's 16 bytes), each programmed with one
// block load carrying the page twice and one page write: the exact reports, the chip's content
// after write and read-back, the same log and hooks as a block-written device, a write that
// fails when the programmer goes away, and a wrong loader that verification catches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "core/link.h"
#include "core/memory_jobs.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAreArray;

constexpr int64_t kPageSize = 16;


bool WriteFlash(TVTXHexFile& image, bool erase_first, RecordingHooks* hooks = nullptr) {
  return hooks != nullptr ? WriteFlashMemory(image, erase_first, hooks->hooks())
                          : WriteFlashMemory(image, erase_first);
}

// Empty when the images hold the same data, else the first differing address.
std::string Difference(const TVTXHexFile& a, const TVTXHexFile& b) {
  int64_t address = 0;
  return a.CompareWith(b, address) ? "" : "differs at " + std::to_string(address);
}

std::string Hex(int64_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value & 0xFF));
  return text;
}

// The reports that program page `page`: one block load at the page's first word, one page write
// there.
std::vector<std::string> PageRequests(int64_t page) {
  const int64_t first_word = page * kPageSize / 2;
  return {"08 " + Hex(first_word) + " 20", "0F " + Hex(first_word >> 8) + " " + Hex(first_word)};
}

// The 32 data bytes of a block load, the page's bytes twice.
std::vector<uint8_t> PageTwice(const TVTXHexFile& image, int64_t page) {
  std::vector<uint8_t> data;
  for (int copy = 0; copy < 2; ++copy) {
    for (int64_t i = 0; i < kPageSize; ++i) data.push_back(image.GetByte(page * kPageSize + i));
  }
  return data;
}

class SmallPageTransferTest : public VirtualChipTest {
 protected:
  void SetUp() override { UseDevice("ATtiny841"); }

  TVTXHexFile& ChipFlash() {
    chip_flash_.Clear();
    chip().DumpFlash(chip_flash_);
    return chip_flash_;
  }

  TVTXHexFile chip_flash_;
};

TEST_F(SmallPageTransferTest, EachPageIsOneLoadOfThePageTwiceAndOnePageWrite) {
  struct Case {
    const char* name;
    bool erase_first;
    std::vector<int64_t> pages;  // the pages programmed, in order
  };
  // 40 bytes: pages 0 and 1 whole, page 2 half (the rest 0xFF), page 3 only the block's padding.
  const std::vector<Case> cases = {
      {"erase first: the blank page 3 is skipped", true, {0, 1, 2}},
      {"no erase: every page of every block", false, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseDevice("ATtiny841");
    chip().StartTrace();
    TVTXHexFile image;
    FillImage(image, 40, 7);
    ASSERT_TRUE(WriteFlash(image, c.erase_first));

    std::vector<std::string> expected;
    if (c.erase_first) expected.push_back("06");
    std::vector<std::vector<uint8_t>> expected_loads;
    for (const int64_t page : c.pages) {
      const std::vector<std::string> requests = PageRequests(page);
      expected.insert(expected.end(), requests.begin(), requests.end());
      expected_loads.push_back(PageTwice(image, page));
    }
    EXPECT_THAT(chip().Requests(), ElementsAreArray(CheckedFrameRequests(expected)));
    std::vector<std::vector<uint8_t>> loads;
    for (const TracedReport& report : chip().Trace()) {
      if (report.direction != '>' || report.bytes[1] != CMD_LOAD_FLASH_PAGE) continue;
      loads.emplace_back(report.bytes.begin() + 4, report.bytes.begin() + 36);
    }
    EXPECT_EQ(loads, expected_loads);
    EXPECT_EQ(chip().CountRequests(CMD_SPI_INSTRUCTION), 0) << "no byte goes by ISP instruction";
    EXPECT_EQ(Difference(ChipFlash(), image), "");
  }
}

TEST_F(SmallPageTransferTest, AWholeFlashWritesVerifiesAndReadsBack) {
  TVTXHexFile image;
  // Blank stretches: a whole page, a whole block, and a page's second half.
  FillImage(image, 8192, 11, {{64, 80}, {256, 288}, {1000, 1008}});
  ASSERT_TRUE(WriteFlash(image, true));
  EXPECT_EQ(Difference(ChipFlash(), image), "");

  TVTXHexFile read_back;
  ASSERT_TRUE(ReadFlashMemory(read_back, 0));
  EXPECT_EQ(read_back.GetSize(), 8192);
  EXPECT_EQ(Difference(read_back, image), "");

  // Written again without an erase, the same image changes nothing.
  ASSERT_TRUE(WriteFlash(image, false));
  EXPECT_EQ(Difference(ChipFlash(), image), "");
}

// The log, the progress bar, the ProgressProc and the message pump see the same run as on a
// block-written device of the same flash size.
TEST_F(SmallPageTransferTest, LogAndHooksFollowTheBlockWritersCadence) {
  TVTXHexFile image;
  FillImage(image, 2000, 3);
  const auto run = [&](const std::string& device) {
    UseDevice(device);
    log_.clear();
    RecordingHooks hooks;
    EXPECT_TRUE(WriteFlash(image, true, &hooks));
    return std::make_tuple(Messages(), hooks.pump_calls(), hooks.maxima(), hooks.positions(),
                           hooks.percents());
  };
  const auto small_pages = run("ATtiny841");
  const auto blocks = run("ATtiny85");  // 8 KiB in 64-byte pages
  EXPECT_EQ(small_pages, blocks);
  EXPECT_EQ(std::count(std::get<0>(small_pages).begin(), std::get<0>(small_pages).end(), kDot), 3)
      << "63 blocks: dots at blocks 0, 30 and 60";
}

TEST_F(SmallPageTransferTest, ACancelStopsAfterTheBlockItWasSeenIn) {
  TVTXHexFile image;
  FillImage(image, 512, 5);
  RecordingHooks hooks;
  hooks.CancelOnPump(3);  // during block 2, checked at its end
  EXPECT_FALSE(WriteFlash(image, true, &hooks));
  EXPECT_THAT(Messages(), ElementsAreArray(InFrame(
                              {MessageLine("Beginning Chip Erase."), MessageLine("Chip erased.", 2),
                               MessageLine("Writing Flash "), kDot,
                               MessageLine("Operation cancelled by user!", 1), kEmptyLine})));
  TVTXHexFile written;
  std::vector<uint8_t> first(96);
  image.ReadBytes(96, first.data(), 0);
  written.WriteBytes(first.data(), 96, 0);
  EXPECT_EQ(Difference(ChipFlash(), written), "") << "blocks 0 to 2 written, no more";
}

// The programmer gone in the middle of the write: nothing after it reached the chip, so the
// write must not report success, and says why.
TEST_F(SmallPageTransferTest, AProgrammerGoneMidWriteFailsTheWriteWithItsReason) {
  chip().Fault("--unplug-after", "46");  // frame 4, signature 6, then 18 pages of load and write
  TVTXHexFile image;
  FillImage(image, 1024, 9);
  EXPECT_FALSE(WriteFlash(image, false));
  const std::vector<LoggedMessage>& messages = Messages();
  ASSERT_GE(messages.size(), 2U);
  EXPECT_THAT(messages, ::testing::Contains(MessageLine(
                            "Writing Flash failed: the programmer did not accept a report!", 1)));
}

// A loader that sends each block as it comes, two different pages in one load (as the block
// commands do on larger pages), leaves every page holding its block's second half. The image
// differs from the file, and verification names the first wrong byte.
TEST_F(SmallPageTransferTest, AWrongLoaderIsCaughtByVerification) {
  TVTXHexFile image;
  FillImage(image, 1024, 13);
  {
    const OwnLinkFrame frame(true);
    ASSERT_TRUE(frame.ok());
    std::vector<uint8_t> block(32);
    for (int64_t b = 0; b < 1024 / 32; ++b) {
      image.ReadBytes(32, block.data(), 32 * b);
      for (int64_t page_word : {16 * b, 16 * b + 8}) {
        CommandReport load = NewCommandReport(CMD_LOAD_FLASH_PAGE);
        load[2] = static_cast<uint8_t>(16 * b);
        load[3] = 32;
        std::copy(block.begin(), block.end(), load.begin() + 4);
        Send(load);
        CommandReport write = NewCommandReport(CMD_WRITE_FLASH_PAGE);
        write[2] = static_cast<uint8_t>(page_word >> 8);
        write[3] = static_cast<uint8_t>(page_word);
        Send(write);
      }
    }
  }
  MemoryJob job;
  job.memory = Memory::kFlash;
  const Verification verification = CompareMemoryWithImage(job, image);
  EXPECT_EQ(verification.outcome, VerifyOutcome::kDiffers);
  EXPECT_THAT(verification.text, ::testing::StartsWith("Flash memory content (0x"));
  EXPECT_THAT(verification.text, ::testing::HasSubstr(") at address 0x"));

  // The same image through the core's writer verifies.
  ASSERT_TRUE(WriteFlash(image, true));
  EXPECT_EQ(CompareMemoryWithImage(job, image).outcome, VerifyOutcome::kEqual);
}

}  // namespace
}  // namespace flashet::test
