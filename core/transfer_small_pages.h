#pragma once
// Flash pages smaller than one 32-byte block (the ATtiny441 and ATtiny841 have 16-byte pages).
// The programmer's page-load command takes a whole block, which would wrap around such a page
// buffer and overwrite its own start. These pages are therefore programmed through the raw ISP
// instruction command: "Load Program Memory Page" (0x40 low byte, 0x48 high byte) byte by
// byte, "Write Program Memory Page" (0x4C) at the page's word address, then the wait for the
// chip: RDY/BSY polling (0xF0) when the device has POLL_RDY, a fixed wait otherwise.
// Every instruction is a transaction, so a page costs page_size + 2 of them; other devices keep
// the block commands.
#include <cstdint>
#include <string>

#include "core/chip_report.h"

namespace flashet {

// Whether a paged device with this page and flash size is written here: a power of two below
// one block, with every word address inside the 16 bits the ISP instructions carry.
bool SmallFlashPagesSupported(int32_t page_size, uint32_t flash_size);

// Writes the pages of one block after another, inside the caller's open frame.
class SmallPageWriter {
 public:
  SmallPageWriter(int32_t page_size, bool poll_ready);

  // Loads and writes every page of the 32-byte `block` at `word_address`; with `skip_blank`
  // (after an erase) pages holding only 0xFF are left as they are. False, after which nothing
  // more may be sent, when the chip stayed busy or a report was lost: see LogFailure.
  bool WriteBlock(int64_t word_address, const uint8_t* block, bool skip_blank);

  // When WriteBlock stopped: logs "<failure>: " and the reason as an error, and gives true.
  bool LogFailure(const std::string& failure) const;

 private:
  enum class Stop { kNone, kBusy, kLost };

  bool WaitUntilReady() const;

  int32_t page_size_;
  bool poll_ready_;
  ReplyWatch watch_;
  Stop stop_ = Stop::kNone;
};

}  // namespace flashet
