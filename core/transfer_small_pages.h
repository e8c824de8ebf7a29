#pragma once
// Flash pages smaller than one 32-byte block (the ATtiny441 and ATtiny841 have 16-byte pages).
// The programmer's page-load command always moves a whole block into the page buffer, starting
// at the word address it is given, and the chip places each byte by the low bits of its address
// alone: the load wraps round the buffer. A small page sent over and over in one block (a
// 16-byte page twice) therefore fills the buffer exactly, and one load and one page write
// program the page, as the block commands do for every other device. A page that is only half
// a block would otherwise cost one ISP transaction per byte.
#include <cstdint>

namespace flashet {

// Whether a paged device with this page and flash size is written here: a power of two below
// one block, so that whole copies of the page fill one block, with every word address inside
// the 16 bits the page write carries.
bool SmallFlashPagesSupported(int32_t page_size, uint32_t flash_size);

// Loads and writes every page of the 32-byte `block` at `word_address`, one block load of the
// repeated page and one page write each, inside the caller's open frame. With `skip_blank`
// (after an erase) pages holding only 0xFF are not sent. Nothing is read back: like every
// block write, a report that was not accepted shows in LogUnsentReport at the end.
void WriteSmallPagesOfBlock(int32_t page_size, int64_t word_address, const uint8_t* block,
                            bool skip_blank);

}  // namespace flashet
