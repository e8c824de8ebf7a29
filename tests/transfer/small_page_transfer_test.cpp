// Flash pages smaller than a 32-byte block (the ATtiny841's 16 bytes), programmed through ISP
// instructions: the exact instructions, the chip's content after write and read-back, the same
// log and hooks as a block-written device, and a write that stops when the programmer loses a
// report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "core/link.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"
#include "tests/chip/virtual_chip.h"
#include "tests/transfer/test_images.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAreArray;

constexpr int64_t kPageSize = 16;

LoggedMessage Line(const std::string& text, int kind = 0) { return {text, kind, 1}; }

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

// The instructions that program page `page` with the image's bytes: a load of each byte at
// its word (low byte 0x40, high byte 0x48), the page write at the page's first word, one poll.
std::vector<std::string> PageInstructions(const TVTXHexFile& image, int64_t page) {
  std::vector<std::string> requests;
  const int64_t first_word = page * kPageSize / 2;
  for (int64_t i = 0; i < kPageSize; ++i) {
    requests.push_back(std::string("02 ") + (i % 2 == 0 ? "40" : "48") + " 00 " +
                       Hex(first_word + i / 2) + " " + Hex(image.GetByte(page * kPageSize + i)));
  }
  requests.push_back("02 4C " + Hex(first_word >> 8) + " " + Hex(first_word) + " 00");
  requests.push_back("02 F0 00 00 00");
  return requests;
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

TEST_F(SmallPageTransferTest, EachPageIsLoadedByteByByteWrittenAndPolled) {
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
    for (const int64_t page : c.pages) {
      const std::vector<std::string> instructions = PageInstructions(image, page);
      expected.insert(expected.end(), instructions.begin(), instructions.end());
    }
    EXPECT_THAT(chip().Requests(), ElementsAreArray(FramedRequests(expected)));
    EXPECT_EQ(chip().CountRequests(CMD_LOAD_FLASH_PAGE) + chip().CountRequests(CMD_WRITE_FLASH_PAGE), 0);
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
                              {Line("Beginning Chip Erase."), Line("Chip erased.", 2),
                               Line("Writing Flash "), kDot,
                               Line("Operation cancelled by user!", 1), kEmptyLine})));
  TVTXHexFile written;
  std::vector<uint8_t> first(96);
  image.ReadBytes(96, first.data(), 0);
  written.WriteBytes(first.data(), 96, 0);
  EXPECT_EQ(Difference(ChipFlash(), written), "") << "blocks 0 to 2 written, no more";
}

// A report lost in the middle of a page: the write stops after that page and says why, since
// a byte of it may never have reached the chip.
TEST_F(SmallPageTransferTest, ALostReportStopsTheWriteWithItsReason) {
  struct Case {
    const char* name;
    const char* fault;
    std::string value;
    std::string reason;
  };
  // Without an erase the frame reads 2 replies and sends 2 reports before the first load;
  // each page is 18 instructions of one report out and one in.
  const std::vector<Case> cases = {
      {"reply lost", "--lose-reply", "25", "Writing Flash failed: the programmer did not answer!"},
      {"programmer gone", "--unplug-after", "60",
       "Writing Flash failed: the programmer did not accept a report!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseDevice("ATtiny841");
    chip().StartTrace();
    chip().Fault(c.fault, c.value);
    log_.clear();
    TVTXHexFile image;
    FillImage(image, 256, 9);
    EXPECT_FALSE(WriteFlash(image, false));
    const std::vector<LoggedMessage>& messages = Messages();
    ASSERT_GE(messages.size(), 3U);
    EXPECT_EQ(messages[messages.size() - 3], kEmptyLine);
    EXPECT_EQ(messages[messages.size() - 2], Line(c.reason, 1));
    // The report goes missing in page 1 (instructions 18 to 35): page 2 is never begun.
    EXPECT_LE(chip().CountRequests(CMD_SPI_INSTRUCTION), 2 * 18);
  }
}

}  // namespace
}  // namespace flashet::test
