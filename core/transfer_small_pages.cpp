#include "core/transfer_small_pages.h"

#include <algorithm>
#include <array>

#include "core/link.h"
#include "core/transfer_steps.h"

namespace flashet {
namespace {

uint8_t HighByte(int64_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
uint8_t LowByte(int64_t value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

bool SmallFlashPagesSupported(int32_t page_size, uint32_t flash_size) {
  const bool power_of_two = page_size >= 2 && (page_size & (page_size - 1)) == 0;
  return power_of_two && page_size < transfer::kBlockSize && flash_size <= 0x20000;
}

void WriteSmallPagesOfBlock(int32_t page_size, int64_t word_address, const uint8_t* block,
                            bool skip_blank) {
  for (int32_t offset = 0; offset < transfer::kBlockSize; offset += page_size) {
    const uint8_t* page = block + offset;
    // After an erase a blank page is already on the chip.
    if (skip_blank && std::all_of(page, page + page_size, [](uint8_t byte) { return byte == 0xFF; })) {
      continue;
    }
    const int64_t page_word = word_address + offset / 2;
    CommandReport load = NewCommandReport(CMD_LOAD_FLASH_PAGE);
    load[2] = LowByte(page_word);
    load[3] = static_cast<uint8_t>(transfer::kBlockSize);
    for (int32_t copy = 0; copy < transfer::kBlockSize; copy += page_size) {
      std::copy(page, page + page_size, load.begin() + 4 + copy);
    }
    Send(load);
    CommandReport write = NewCommandReport(CMD_WRITE_FLASH_PAGE);
    write[2] = HighByte(page_word);
    write[3] = LowByte(page_word);
    Send(write);
  }
}

}  // namespace flashet
