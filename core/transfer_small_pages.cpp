#include "core/transfer_small_pages.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/link.h"
#include "core/message.h"
#include "core/transfer_steps.h"

namespace flashet {
namespace {

constexpr uint8_t kLoadPageLow = 0x40;
constexpr uint8_t kLoadPageHigh = 0x48;
constexpr uint8_t kWritePage = 0x4C;
constexpr uint8_t kPollReady = 0xF0;
constexpr uint8_t kBusyBit = 0x01;

// Without polling, the longest page write time the datasheets give (4.5 ms), and a little more.
constexpr auto kPageWriteWait = std::chrono::milliseconds(5);
// With polling, far beyond any page write: a chip still busy then is not writing.
constexpr auto kBusyLimit = std::chrono::milliseconds(100);

uint8_t HighByte(int64_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t LowByte(int64_t value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

bool SmallFlashPagesSupported(int32_t page_size, uint32_t flash_size) {
  const bool power_of_two = page_size >= 2 && (page_size & (page_size - 1)) == 0;
  return power_of_two && page_size < transfer::kBlockSize && flash_size <= 0x20000;
}

SmallPageWriter::SmallPageWriter(int32_t page_size, bool poll_ready)
    : page_size_(page_size), poll_ready_(poll_ready) {}

bool SmallPageWriter::WriteBlock(int64_t word_address, const uint8_t* block, bool skip_blank) {
  if (stop_ != Stop::kNone) return false;
  for (int32_t offset = 0; offset < transfer::kBlockSize; offset += page_size_) {
    const uint8_t* page = block + offset;
    // After an erase a blank page is already on the chip.
    if (skip_blank && std::all_of(page, page + page_size_, [](uint8_t byte) { return byte == 0xFF; })) {
      continue;
    }
    const int64_t page_word = word_address + offset / 2;
    for (int32_t i = 0; i < page_size_; ++i) {
      const int64_t word = page_word + i / 2;
      SendSPIInstruction(i % 2 == 0 ? kLoadPageLow : kLoadPageHigh, 0x00, LowByte(word), page[i]);
    }
    SendSPIInstruction(kWritePage, HighByte(page_word), LowByte(page_word), 0x00);
    if (!WaitUntilReady()) {
      stop_ = Stop::kBusy;
      return false;
    }
    // A lost report may have been a byte of this page: nothing written after it can be trusted.
    if (watch_.Missed() || SendFailedSinceOpen()) {
      stop_ = Stop::kLost;
      return false;
    }
  }
  return true;
}

bool SmallPageWriter::WaitUntilReady() const {
  if (!poll_ready_) {
    std::this_thread::sleep_for(kPageWriteWait);
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
  while ((SendSPIInstruction(kPollReady, 0x00, 0x00, 0x00) & kBusyBit) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

bool SmallPageWriter::LogFailure(const std::string& failure) const {
  switch (stop_) {
    case Stop::kNone: return false;
    case Stop::kBusy:
      Message(failure + ": the chip stayed busy after a page write!", kMessageError);
      return true;
    case Stop::kLost:
      if (!LogUnsentReport(failure)) watch_.LogMissedReply(failure);
      return true;
  }
  return false;
}

}  // namespace flashet
