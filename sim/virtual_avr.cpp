/*
 * Models an AVR's memories and its serial programming interface on a ChipState that the caller
 * owns. Instruction decodes four-byte commands and passes them to the same memory, fuse and lock
 * methods that can also be called directly, so both routes obey the same range and lock checks.
 * Paged flash takes two steps: bytes gather in the page buffer, then WritePage merges them into
 * flash. The buffer and the extended address byte live in this object and carry over from one
 * instruction to the next.
 */
#include "sim/virtual_avr.h"

#include <algorithm>

namespace flashet::sim {
namespace {

constexpr uint8_t kBlank = 0xFF;
constexpr uint8_t kHidden = 0x00;  // what a read-locked memory answers
constexpr uint8_t kUnknownInstruction = 0xFF;

}  // namespace

// Keeps a reference, so the ChipState must outlive this object. The buffer starts blank because
// 0xFF leaves flash unchanged when merged.
VirtualAvr::VirtualAvr(ChipState& chip) : chip_(chip) {
  if (paged()) page_buffer_.assign(chip_.flash_page_size, kBlank);
}

bool VirtualAvr::FlashRange(uint64_t address, size_t count) const {
  return address + count <= chip_.flash.size();
}

bool VirtualAvr::EepromRange(uint64_t address, size_t count) const {
  return address + count <= chip_.eeprom.size();
}

uint8_t VirtualAvr::ReadFlashByte(uint32_t address) const {
  // The range check precedes the lock check, so an address past the end gives 0xFF even on a
  // read-locked chip.
  if (!FlashRange(address, 1)) return kBlank;
  return read_locked() ? kHidden : chip_.flash[address];
}

void VirtualAvr::ChipErase() {
  std::fill(chip_.flash.begin(), chip_.flash.end(), kBlank);
  // A fuse bit counts as programmed when it is 0. With mask 0x08, a fuse byte of 0xD1 keeps the
  // EEPROM and 0xD9 lets it be erased.
  const bool eesave_programmed =
      chip_.eesave_fuse >= 0 && chip_.eesave_fuse < chip_.fuse_count &&
      chip_.eesave_mask != 0 &&
      (chip_.fuses[static_cast<size_t>(chip_.eesave_fuse)] & chip_.eesave_mask) == 0;
  if (!eesave_programmed) std::fill(chip_.eeprom.begin(), chip_.eeprom.end(), kBlank);
  // The lock bits go last, only once the memories they protect are gone.
  chip_.lock = 0xFF;
}

size_t VirtualAvr::PageBufferIndex(uint64_t byte_address) const {
  // Page sizes are powers of two: a mask, not a division per byte loaded. A size that is not
  // still gets a place inside the buffer.
  const size_t size = page_buffer_.size();
  // With 128-byte pages, address 0x8A gives index 0x0A. Callers check paged() first, since an
  // empty buffer has no valid index.
  if ((size & (size - 1)) == 0) return static_cast<size_t>(byte_address & (size - 1));
  return static_cast<size_t>(byte_address % size);
}

void VirtualAvr::LoadPageBuffer(uint32_t word, const uint8_t* data, size_t count) {
  if (!paged()) return;
  const uint64_t first = uint64_t{word} * 2;
  for (size_t i = 0; i < count; ++i) page_buffer_[PageBufferIndex(first + i)] = data[i];
}

bool VirtualAvr::WritePage(uint32_t word_address) {
  if (!paged()) return false;
  const uint64_t page_bytes = page_buffer_.size();
  // Rounds down to the page start: word 0x45 is byte 0x8A, which in 128-byte pages starts at 0x80.
  const uint64_t page_start = (uint64_t{word_address} * 2) / page_bytes * page_bytes;
  const bool inside = FlashRange(page_start, page_buffer_.size());
  if (inside && !write_locked()) {
    // Merging with AND can only clear bits: 0xF0 in flash and 0x3C in the buffer leave 0x30.
    for (size_t i = 0; i < page_buffer_.size(); ++i) chip_.flash[page_start + i] &= page_buffer_[i];
  }
  // The buffer is blanked even if the page was locked or out of range, so old data cannot leak
  // into the next page.
  std::fill(page_buffer_.begin(), page_buffer_.end(), kBlank);
  return inside;
}

bool VirtualAvr::WriteFlash(uint32_t byte_address, const uint8_t* data, size_t count) {
  if (paged() || !FlashRange(byte_address, count)) return false;
  // A locked write still returns true: the result reports only whether the request fitted the
  // memory.
  if (write_locked()) return true;
  for (size_t i = 0; i < count; ++i) chip_.flash[byte_address + i] &= data[i];
  return true;
}

bool VirtualAvr::ReadFlash(uint32_t byte_address, uint8_t* out, size_t count) const {
  if (!FlashRange(byte_address, count)) return false;
  for (size_t i = 0; i < count; ++i) {
    out[i] = read_locked() ? kHidden : chip_.flash[byte_address + i];
  }
  return true;
}

bool VirtualAvr::ReadEeprom(uint32_t address, uint8_t* out, size_t count) const {
  if (!EepromRange(address, count)) return false;
  for (size_t i = 0; i < count; ++i) out[i] = read_locked() ? kHidden : chip_.eeprom[address + i];
  return true;
}

bool VirtualAvr::WriteEeprom(uint32_t address, const uint8_t* data, size_t count) {
  if (!EepromRange(address, count)) return false;
  if (write_locked()) return true;
  std::copy(data, data + count, chip_.eeprom.begin() + static_cast<std::ptrdiff_t>(address));
  return true;
}

uint8_t VirtualAvr::ReadFuse(int index) const {
  if (index < 0 || index >= chip_.fuse_count) return 0xFF;
  return chip_.fuses[static_cast<size_t>(index)];
}

void VirtualAvr::WriteFuse(int index, uint8_t value) {
  if (index < 0 || index >= chip_.fuse_count || write_locked()) return;
  // Fuses, unlike flash, are rewritten whole: each write sets the bits to the value given,
  // except those the byte lacks, which stay 1.
  const auto slot = static_cast<size_t>(index);
  if (index == chip_.spien_fuse) {
    // Carries the stored SPIEN bit over the requested one. With mask 0x20, writing 0xF9 over 0xD9
    // stores 0xD9 again.
    const uint8_t kept = static_cast<uint8_t>(chip_.fuses[slot] & chip_.spien_mask);
    value = static_cast<uint8_t>((value & ~chip_.spien_mask) | kept);
  }
  chip_.fuses[slot] = FuseAsStored(chip_, slot, value);
}

uint8_t VirtualAvr::ReadSignature(uint8_t index) const {
  return index < chip_.signature.size() ? chip_.signature[index] : 0xFF;
}

uint8_t VirtualAvr::Instruction(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                                int64_t& busy_micros) {
  // The extended byte supplies word address bits 16 and up: 0x01, 0x02, 0x03 give word 0x10203,
  // whose bytes are 0x20406 and 0x20407.
  const uint32_t word = (uint32_t{isp_extended_address_} << 16) | (uint32_t{b1} << 8) | b2;
  const uint32_t eeprom_address = (uint32_t{b1} << 8) | b2;
  switch (b0) {
    case 0xAC:  // programming enable, chip erase, fuse and lock writes
      switch (b1) {
        case 0x53: return b2;
        case 0x80: ChipErase(); busy_micros += kChipEraseMicros; return b2;
        case 0xE0: WriteLock(b3); busy_micros += kFuseWriteMicros; return b2;
        // Busy time is added even when the lock bits cause the write to be ignored.
        case 0xA0: WriteFuse(0, b3); busy_micros += kFuseWriteMicros; return b2;
        case 0xA8: WriteFuse(1, b3); busy_micros += kFuseWriteMicros; return b2;
        case 0xA4: WriteFuse(2, b3); busy_micros += kFuseWriteMicros; return b2;
        default: return kUnknownInstruction;
      }
    case 0x50:
      if (b1 == 0x00) return ReadFuse(0);
      if (b1 == 0x08) return ReadFuse(2);
      return kUnknownInstruction;
    case 0x58:
      if (b1 == 0x08) return ReadFuse(1);
      if (b1 == 0x00) return ReadLock();
      return kUnknownInstruction;
    // The mask allows index 3, which ReadSignature answers with 0xFF.
    case 0x30: return ReadSignature(b2 & 0x03);
    case 0x20: return ReadFlashByte(word * 2);
    case 0x28: return ReadFlashByte(word * 2 + 1);
    case 0xA0:
      if (!EepromRange(eeprom_address, 1)) return kBlank;
      return read_locked() ? kHidden : chip_.eeprom[eeprom_address];
    case 0xC0:
      WriteEeprom(eeprom_address, &b3, 1);
      busy_micros += kEepromByteWriteMicros;
      return b2;
    case 0x40:
    case 0x48: {
      if (!paged()) return b2;
      // 0x40 loads the low, even byte of the word and 0x48 the high, odd one. Flash stays
      // untouched until 0x4C.
      page_buffer_[PageBufferIndex(uint64_t{word} * 2 + (b0 == 0x48 ? 1 : 0))] = b3;
      return b2;
    }
    case 0x4C: WritePage(word); busy_micros += kFlashPageWriteMicros; return b2;
    case 0x4D: isp_extended_address_ = b2; return b2;
    case 0xF0: return 0x00;  // RDY/BSY: the virtual chip is never busy between instructions
    default: return kUnknownInstruction;
  }
}

}  // namespace flashet::sim
