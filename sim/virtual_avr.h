#pragma once
// The AVR target behind the virtual programmer, acting on a ChipState as a real chip acts on
// its cells: programming only clears bits until a chip erase sets them again, the flash page
// buffer collects words until a page write commits them, EEPROM bytes are replaced, and fuse
// and lock bytes are reached through the ISP instructions a real AVR decodes.
//
// Lock bits (LB1 = bit 0, LB2 = bit 1 of the lock byte, 0 = programmed):
//   LB1 programmed           flash, EEPROM and fuse writes are ignored (lock modes 2 and 3)
//   LB1 and LB2 programmed   flash and EEPROM also read back as 0x00 (lock mode 3)
// Addresses outside a memory are refused rather than wrapped, so a stray address never
// corrupts the start of memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/chip_state.h"

namespace flashet::sim {

// Time the chip keeps the ISP busy after an instruction (typical datasheet figures).
inline constexpr int kFlashPageWriteMicros = 4500;
inline constexpr int kEepromByteWriteMicros = 3600;
inline constexpr int kFuseWriteMicros = 4500;
inline constexpr int kChipEraseMicros = 9000;

class VirtualAvr {
 public:
  explicit VirtualAvr(ChipState& chip);

  // One 4-byte serial programming instruction; gives the byte the chip shifts out while the
  // fourth byte goes in (the data of a read, the echo of byte 3 otherwise, 0xFF when the
  // instruction means nothing to the chip). Adds the chip's busy time to `busy_micros`.
  uint8_t Instruction(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, int64_t& busy_micros);

  void ChipErase();

  // Page buffer: `count` bytes from the word address `word` on. The chip places every byte by
  // the low bits of its own address alone (the bits inside one page), so a load longer than the
  // page comes round to the page's start again and overwrites what was loaded there.
  void LoadPageBuffer(uint32_t word, const uint8_t* data, size_t count);
  // Commits the page buffer to the page holding `word_address`, then blanks the buffer.
  // False when the device is not paged or the page lies outside the flash.
  bool WritePage(uint32_t word_address);
  // Non-paged flash: programs `count` bytes at `byte_address` (bits only cleared).
  bool WriteFlash(uint32_t byte_address, const uint8_t* data, size_t count);
  // False when any byte lies outside the memory; `out` then holds nothing of use.
  bool ReadFlash(uint32_t byte_address, uint8_t* out, size_t count) const;
  bool ReadEeprom(uint32_t address, uint8_t* out, size_t count) const;
  bool WriteEeprom(uint32_t address, const uint8_t* data, size_t count);

  // Lock bits the device lacks have no cell: they read 1 whatever was written or set.
  uint8_t ReadLock() const { return static_cast<uint8_t>(chip_.lock | ~chip_.lock_bits); }
  void WriteLock(uint8_t value) { chip_.lock &= value; }
  // 0xFF for a fuse byte the device lacks.
  uint8_t ReadFuse(int index) const;
  // SPIEN keeps its state: ISP cannot change it.
  void WriteFuse(int index, uint8_t value);
  // 0xFF beyond the three signature bytes.
  uint8_t ReadSignature(uint8_t index) const;

  bool paged() const { return chip_.flash_paged && chip_.flash_page_size >= 2; }
  bool write_locked() const { return (chip_.lock & 0x01) == 0; }
  bool read_locked() const { return (chip_.lock & 0x03) == 0; }

 private:
  bool FlashRange(uint64_t address, size_t count) const;
  bool EepromRange(uint64_t address, size_t count) const;
  uint8_t ReadFlashByte(uint32_t address) const;
  // The buffer byte of flash byte address `byte_address`: its low bits inside the page.
  size_t PageBufferIndex(uint64_t byte_address) const;

  ChipState& chip_;
  std::vector<uint8_t> page_buffer_;
  uint8_t isp_extended_address_ = 0;  // set by the ISP instruction 0x4D
};

}  // namespace flashet::sim
