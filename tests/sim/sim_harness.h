#pragma once
// What the virtual programmer's tests share: hand-built chips written as chip folders, and the
// staged virtual hidport.so bound by path exactly as the core binds a transport, driven with
// hand-built reports.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "transport/hidport_abi.h"
#include "platform/dynlib.h"
#include "sim/chip_state.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

using Report = std::array<uint8_t, kReportSize>;
using Block = std::array<uint8_t, 32>;

// A blank ATmega328P-like chip: 32 KiB flash in 128-byte pages, 1 KiB EEPROM, fuses 62 D9 FF
// with EESAVE at bit 3 of the high byte, lock FF.
sim::ChipState PagedChip();
// A blank chip with 256 KiB flash in 256-byte pages (words above 0xFFFF need the extended
// address), 4 KiB EEPROM, three fuses.
sim::ChipState LargeChip();
// A blank chip written byte by byte: 2 KiB flash, 128 bytes EEPROM, two fuse bytes.
sim::ChipState NonPagedChip();

// A block of 32 bytes: first, first + step, ...
Block Counting(uint8_t first, uint8_t step = 1);
Block Filled(uint8_t value);
std::vector<uint8_t> Bytes(const Block& block);

// A request: `bytes` from byte 1 on (the command first), every other byte 0.
Report Request(std::initializer_list<uint8_t> bytes);
// A request with `data` placed from byte `data_at` on.
Report Request(std::initializer_list<uint8_t> bytes, const Block& data, size_t data_at);

// The staged virtual transport, loaded and released with the object.
class SimTransport {
 public:
  SimTransport();

  int32_t Device(uint32_t vendor = 0x16D0, uint32_t product = 0x0026) const;
  int32_t Write(const Report& report) const;
  int32_t Read(Report& buffer) const;
  int32_t Disconnect() const;
  void* Resolve(const char* name) const { return library_.Resolve(name); }

 private:
  DynamicLibrary library_;
  CUSBDeviceFunction device_;
  CUSBWriteFunction write_;
  CUSBReadFunction read_;
  CUSBDisconnectFunction disconnect_;
};

// A test with one chip folder (FLASHET_SIM_CHIP points at it) and the transport loaded.
class SimTest : public ::testing::Test {
 protected:
  SimTest();
  ~SimTest() override;

  void MakeChip(const sim::ChipState& chip);
  sim::ChipState Chip() const;
  // Changes the saved chip between operations (faults, fuses, ...).
  template <typename Change>
  void EditChip(Change change) {
    sim::ChipState chip = Chip();
    change(chip);
    sim::SaveChipFolder(folder_, chip);
  }

  // CUSBDevice; fails the test when no programmer is found.
  void Open();
  void Close() { transport_->Disconnect(); }
  // Releases the library and loads it afresh, as the core does between operations.
  void Reload();
  // Open, then enter programming mode (asserting that it succeeds).
  void OpenProgramming();

  void Send(const Report& request) { EXPECT_EQ(transport_->Write(request), 1); }
  // Sends and reads the answer; fails the test when none comes.
  Report Transact(const Report& request);
  // Reads with a marked buffer; the reply when one came, nothing (and the buffer untouched).
  std::optional<Report> TryRead();

  uint8_t Isp(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
  void LoadPage(uint8_t word_low, const Block& data);
  void WritePage(uint16_t word);
  void SetExtendedAddress(uint8_t value);
  void WriteFlashBlock(uint16_t word, const Block& data);  // non-paged command 0x18
  void WriteEepromBlock(uint16_t address, const Block& data);
  // Status byte and data of a block read.
  std::pair<uint8_t, Block> ReadFlashBlock(uint16_t word);
  std::pair<uint8_t, Block> ReadEepromBlock(uint16_t address);

  const std::string& folder() const { return folder_; }
  SimTransport& transport() { return *transport_; }

 private:
  TempDir temp_;
  std::string folder_;
  std::optional<SimTransport> transport_;
};

// Byte values of a memory range of a saved chip.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& memory, size_t start, size_t count);

}  // namespace flashet::test
