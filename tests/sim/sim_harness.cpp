#include "tests/sim/sim_harness.h"

#include <cstdlib>
#include <filesystem>

#include "tests/support/stage.h"

namespace flashet::test {
namespace {

sim::ChipState BlankChip(uint32_t flash_size, bool paged, uint32_t page_size,
                         uint32_t eeprom_size, int fuse_count) {
  sim::ChipState chip;
  chip.device = "TestChip";
  chip.signature = {0x1E, 0x95, 0x0F};
  chip.flash_size = flash_size;
  chip.flash_paged = paged;
  chip.flash_page_size = page_size;
  chip.eeprom_size = eeprom_size;
  chip.fuse_count = fuse_count;
  chip.fuses = {0x62, 0xD9, 0xFF};
  chip.factory_fuses = chip.fuses;
  chip.eesave_fuse = fuse_count >= 2 ? 1 : -1;
  chip.eesave_mask = fuse_count >= 2 ? 0x08 : 0;
  chip.flash.assign(flash_size, 0xFF);
  chip.eeprom.assign(eeprom_size, 0xFF);
  return chip;
}

}  // namespace

sim::ChipState PagedChip() { return BlankChip(32768, true, 128, 1024, 3); }
sim::ChipState LargeChip() { return BlankChip(262144, true, 256, 4096, 3); }
sim::ChipState NonPagedChip() { return BlankChip(2048, false, 0, 128, 2); }

Block Counting(uint8_t first, uint8_t step) {
  Block block{};
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<uint8_t>(first + i * step);
  }
  return block;
}

Block Filled(uint8_t value) {
  Block block{};
  block.fill(value);
  return block;
}

std::vector<uint8_t> Bytes(const Block& block) { return {block.begin(), block.end()}; }

Report Request(std::initializer_list<uint8_t> bytes) {
  Report report{};
  size_t at = 1;
  for (uint8_t byte : bytes) report[at++] = byte;
  return report;
}

Report Request(std::initializer_list<uint8_t> bytes, const Block& data, size_t data_at) {
  Report report = Request(bytes);
  std::copy(data.begin(), data.end(), report.begin() + static_cast<std::ptrdiff_t>(data_at));
  return report;
}

SimTransport::SimTransport()
    : library_(SimLibPath() + "hidport/hidport.so"),
      device_(library_.ResolveAs<CUSBDeviceFunction>("CUSBDevice")),
      write_(library_.ResolveAs<CUSBWriteFunction>("CUSBWrite")),
      read_(library_.ResolveAs<CUSBReadFunction>("CUSBRead")),
      disconnect_(library_.ResolveAs<CUSBDisconnectFunction>("CUSBDisconnect")) {}

int32_t SimTransport::Device(uint32_t vendor, uint32_t product) const {
  return device_(vendor, product);
}
int32_t SimTransport::Write(const Report& report) const {
  return write_(report.data(), kReportSize);
}
int32_t SimTransport::Read(Report& buffer) const { return read_(buffer.data(), kReportSize); }
int32_t SimTransport::Disconnect() const { return disconnect_(); }

SimTest::SimTest() : folder_(temp_.file("chip")) {
  setenv("FLASHET_SIM_CHIP", folder_.c_str(), 1);
  transport_.emplace();
}

SimTest::~SimTest() {
  transport_.reset();
  unsetenv("FLASHET_SIM_CHIP");
}

void SimTest::MakeChip(const sim::ChipState& chip) {
  std::filesystem::create_directories(folder_);
  sim::SaveChipFolder(folder_, chip);
}

sim::ChipState SimTest::Chip() const { return sim::LoadChipFolder(folder_); }

void SimTest::Open() { ASSERT_EQ(transport_->Device(), 1) << "no virtual programmer found"; }

void SimTest::Reload() {
  transport_.reset();
  transport_.emplace();
}

void SimTest::OpenProgramming() {
  Open();
  ASSERT_EQ(Transact(Request({0x01}))[1], 0) << "programming mode refused";
}

Report SimTest::Transact(const Report& request) {
  Send(request);
  Report reply = request;
  EXPECT_EQ(transport_->Read(reply), 1) << "no reply to command " << int{request[1]};
  return reply;
}

std::optional<Report> SimTest::TryRead() {
  Report buffer{};
  buffer.fill(0xA5);
  const int32_t result = transport_->Read(buffer);
  if (result == 0) {
    Report marked{};
    marked.fill(0xA5);
    EXPECT_EQ(buffer, marked) << "a read that answers 0 must leave the buffer untouched";
    return std::nullopt;
  }
  return buffer;
}

uint8_t SimTest::Isp(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return Transact(Request({0x02, b0, b1, b2, b3}))[1];
}

void SimTest::LoadPage(uint8_t word_low, const Block& data) {
  Send(Request({0x08, word_low, 0x20}, data, 4));
}

void SimTest::WritePage(uint16_t word) {
  Send(Request({0x0F, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)}));
}

void SimTest::SetExtendedAddress(uint8_t value) { Send(Request({0x14, value})); }

void SimTest::WriteFlashBlock(uint16_t word, const Block& data) {
  Send(Request({0x18, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 0x20}, data, 5));
}

void SimTest::WriteEepromBlock(uint16_t address, const Block& data) {
  Send(Request({0x0E, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)}, data, 4));
}

std::pair<uint8_t, Block> SimTest::ReadFlashBlock(uint16_t word) {
  const Report reply = Transact(
      Request({0x09, static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 0x20}));
  Block data{};
  std::copy(reply.begin() + 2, reply.begin() + 34, data.begin());
  return {reply[1], data};
}

std::pair<uint8_t, Block> SimTest::ReadEepromBlock(uint16_t address) {
  const Report reply =
      Transact(Request({0x0D, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)}));
  Block data{};
  std::copy(reply.begin() + 2, reply.begin() + 34, data.begin());
  return {reply[1], data};
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& memory, size_t start, size_t count) {
  return std::vector<uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(start),
                              memory.begin() + static_cast<std::ptrdiff_t>(start + count));
}

}  // namespace flashet::test
