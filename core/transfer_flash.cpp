// Flash programming and reading in 32-byte blocks. Flash is addressed in words on the wire
// (w = 16 per block); devices with more than 128 KB of flash also get the word address bits 16
// to 23 through CMD_SET_EXT_ADDRESS whenever a block enters another bank. Pages smaller than a
// block take one block load per page, the page repeated (transfer_small_pages.h).
#include <algorithm>
#include <array>
#include <string>

#include "core/chip.h"
#include "core/chip_identity.h"
#include "core/chip_report.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "core/transfer.h"
#include "core/transfer_image_device.h"
#include "core/transfer_small_pages.h"
#include "core/transfer_steps.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"

namespace flashet {
namespace {

using transfer::CancelRequested;
using transfer::kBlockSize;
using transfer::LogCancelled;
using transfer::LogDot;
using transfer::LogEmptyLine;
using transfer::Percent;

using Block = std::array<uint8_t, kBlockSize>;

constexpr int64_t kWordsPerBlock = kBlockSize / 2;
constexpr uint32_t kLargestUnbankedFlash = 0x20000;
constexpr int64_t kWriteDotEvery = 30;
constexpr int64_t kReadReportEvery = 20;

// The bank (word address bits 16 to 23) last sent within this operation, sent again only when
// a block lies in another one. Devices of 128 KB or less never need it.
class ExtendedAddress {
 public:
  explicit ExtendedAddress(uint32_t flash_size) : needed_(flash_size > kLargestUnbankedFlash) {}

  void Select(int64_t word_address) {
    const int64_t bank = word_address >> 16;
    if (!needed_ || bank == current_) return;
    current_ = bank;
    CommandReport report = NewCommandReport(CMD_SET_EXT_ADDRESS);
    report[2] = static_cast<uint8_t>(bank & 0xFF);
    Send(report);
  }

 private:
  bool needed_;
  int64_t current_ = 0xFF;  // none sent yet
};

uint8_t HighByte(int64_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t LowByte(int64_t value) { return static_cast<uint8_t>(value & 0xFF); }

bool IsBlank(const Block& block) {
  return std::all_of(block.begin(), block.end(), [](uint8_t byte) { return byte == 0xFF; });
}

bool IsBlankBlock(const TVTXHexFile& image, int64_t block_index) {
  Block block{};
  image.ReadBytes(kBlockSize, block.data(), kBlockSize * block_index);
  return IsBlank(block);
}

// Whole blocks per page, and at most 256 words so that the low byte of the word address that
// CMD_LOAD_FLASH_PAGE carries places every block of a page at its own spot in the page buffer.
bool PageSizeSupported(int32_t page_size) {
  return page_size >= kBlockSize && page_size <= 512 && page_size % kBlockSize == 0;
}

// The block at word address w ends a page when w + 16 is a multiple of the page's word count;
// at w = 0 only when the page is one block long.
bool EndsPage(int64_t word_address, int32_t page_size) {
  const int64_t page_words = page_size / 2;
  if ((word_address + kWordsPerBlock) % page_words != 0) return false;
  return word_address != 0 || page_size == kBlockSize;
}

void SendLoadPage(int64_t word_address, const Block& block) {
  CommandReport report = NewCommandReport(CMD_LOAD_FLASH_PAGE);
  report[2] = LowByte(word_address);
  report[3] = static_cast<uint8_t>(kBlockSize);
  std::copy(block.begin(), block.end(), report.begin() + 4);
  Send(report);
}

void SendWriteFlash(int64_t word_address, const Block& block) {
  CommandReport report = NewCommandReport(CMD_WRITE_FLASH);
  report[2] = HighByte(word_address);
  report[3] = LowByte(word_address);
  report[4] = static_cast<uint8_t>(kBlockSize);
  std::copy(block.begin(), block.end(), report.begin() + 5);
  Send(report);
}

void SendWritePage(int64_t word_address) {
  CommandReport report = NewCommandReport(CMD_WRITE_FLASH_PAGE);
  report[2] = HighByte(word_address);
  report[3] = LowByte(word_address);
  Send(report);
}

// Steps after the size checks and the erase: the block loop, the closing page write and the
// empty line. False after a cancel.
bool WriteFlashBlocks(const TVTXHexFile& image, bool erase_first, const TransferHooks& hooks,
                      bool paged, int32_t page_size, uint32_t flash_size) {
  ProgressBar* const progress_bar = hooks.progress_bar;
  const int64_t blocks = transfer::CeilDiv(image.GetSize(), kBlockSize);
  if (progress_bar != nullptr) progress_bar->SetMaximum(static_cast<int>(blocks));
  Message("Writing Flash ", kMessagePlain);

  bool committed = true;
  bool page_empty = true;
  bool cancelled = false;
  ExtendedAddress extended(flash_size);
  const bool small_pages = paged && page_size < kBlockSize;
  Block block{};
  for (int64_t b = 0; b < blocks; ++b) {
    hooks.progress(Percent(b, blocks));
    const int64_t w = kWordsPerBlock * b;
    extended.Select(w);
    // Small pages are written as soon as they are loaded: none waits for a later block.
    committed = small_pages;
    image.ReadBytes(kBlockSize, block.data(), kBlockSize * b);
    if (small_pages) {
      WriteSmallPagesOfBlock(page_size, w, block.data(), erase_first);
    } else if (!(erase_first && IsBlank(block))) {
      // After an erase a blank block is already on the chip.
      if (paged) {
        SendLoadPage(w, block);
        page_empty = false;
      } else {
        SendWriteFlash(w, block);
        page_empty = true;
      }
    }
    if (paged && !small_pages && EndsPage(w, page_size) && (!erase_first || !page_empty)) {
      SendWritePage(w);
      committed = true;
      page_empty = true;
    }
    if (hooks.pump != nullptr) hooks.pump->ProcessMessages();
    if (b % 2 == 0) {
      if (b % kWriteDotEvery == 0) LogDot();
      if (progress_bar != nullptr) progress_bar->SetPosition(static_cast<int>(b));
      if (CancelRequested(hooks.cancel)) {
        LogCancelled();
        cancelled = true;
        break;
      }
    }
  }
  // The partly filled last page. Only a cancel seen by the loop skips it: a cancel that comes
  // after the last check must not leave the last page unwritten behind a successful result.
  if (!committed && paged && !cancelled) SendWritePage(kWordsPerBlock * (blocks - 1));
  LogEmptyLine();
  return !cancelled;
}

// `only_data_of`, when given, limits the reads to the blocks holding data in that image; the
// dots, the progress and the cancel checks keep the cadence of the whole count all the same.
bool ReadFlashBlocks(TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks,
                     const TVTXHexFile* only_data_of) {
  ProgressBar* const progress_bar = hooks.progress_bar;
  const uint32_t flash_size = GetFlashMemorySize();
  const int64_t count = transfer::ReadCount(byte_count, flash_size);
  ExtendedAddress extended(flash_size);
  if (progress_bar != nullptr) {
    progress_bar->SetPosition(0);
    progress_bar->SetMaximum(static_cast<int>(std::max<int64_t>(count / kBlockSize, 1)));
  }
  Message("Reading Flash.", kMessagePlain);
  const int64_t blocks = (count - 1) / kBlockSize + 1;
  if (!transfer::FitsImage(blocks)) {
    Message("Reading Flash failed: " + std::to_string(count) + " bytes do not fit in the image!",
            kMessageError);
    return false;
  }
  for (int64_t b = 0; b < blocks; ++b) {
    if (only_data_of == nullptr || !IsBlankBlock(*only_data_of, b)) {
      const int64_t w = kWordsPerBlock * b;
      extended.Select(w);
      CommandReport report = NewCommandReport(CMD_READ_FLASH);
      report[2] = HighByte(w);
      report[3] = LowByte(w);
      report[4] = static_cast<uint8_t>(kBlockSize);
      Transact(report);
      if (report[1] != 1) {
        Message("Reading Flash failed!", kMessageError);
        throw BlockReadError("Reading Flash failed!");
      }
      image.WriteBytes(report.data() + 2, kBlockSize, kBlockSize * b);
    }
    if (b % kReadReportEvery == 0) {
      LogDot();
      if (progress_bar != nullptr) progress_bar->SetPosition(static_cast<int>(b));
      if (hooks.pump != nullptr) hooks.pump->ProcessMessages();
      hooks.progress(Percent(b, blocks - 1));
      if (CancelRequested(hooks.cancel)) {
        LogCancelled();
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool WriteFlashMemory(const TVTXHexFile& image, bool erase_first, const TransferHooks& hooks) {
  RefuseImageBuiltForAnotherDevice(image);
  const OwnLinkFrame frame(hooks.own_link);
  if (!frame.ok()) return false;
  const uint32_t flash_size = GetFlashMemorySize();
  if (image.GetSize() > static_cast<int64_t>(flash_size)) {
    Message("File content is too big to fit in Flash memory!", kMessageError);
    return false;
  }
  const bool paged = IsFlashPaged();
  const int32_t page_size = paged ? GetFlashPageSize() : 0;
  if (paged && !PageSizeSupported(page_size) && !SmallFlashPagesSupported(page_size, flash_size)) {
    Message("Flash page size of " + GetDeviceName() + " (" + std::to_string(page_size) +
                " bytes) is not supported!",
            kMessageError);
    return false;
  }
  if (!CheckChipIsSelectedDevice(hooks.own_link)) return false;
  // Writing over a chip that was not erased would only clear bits: stop when the erase failed.
  if (erase_first && !EraseChip(false)) return false;
  if (!WriteFlashBlocks(image, erase_first, hooks, paged, page_size, flash_size)) {
    return false;
  }
  return !LogUnsentReport("Writing Flash failed");
}

namespace {

bool ReadFlashInFrame(TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks,
                      const TVTXHexFile* only_data_of) {
  const OwnLinkFrame frame(hooks.own_link);
  if (!frame.ok()) return false;
  bool result = false;
  // The empty line closes the log on every way out, a failed block read included.
  try {
    result = ReadFlashBlocks(image, byte_count, hooks, only_data_of);
  } catch (...) {
    LogEmptyLine();
    throw;
  }
  LogEmptyLine();
  return result;
}

}  // namespace

bool ReadFlashMemory(TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks) {
  return ReadFlashInFrame(image, byte_count, hooks, nullptr);
}

bool ReadFlashBlocksHoldingData(TVTXHexFile& image, const TVTXHexFile& written,
                                int64_t byte_count, const TransferHooks& hooks) {
  return ReadFlashInFrame(image, byte_count, hooks, &written);
}

}  // namespace flashet
