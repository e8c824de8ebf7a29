#pragma once
// The programmer's firmware: takes one output report, acts on the virtual AVR, and gives the
// input report it answers with. Only the commands the host reads an answer for are answered
// (0x01 0x02 0x05 0x06 0x09 0x0A 0x0B 0x0D 0x10 0x11 0x12 0x13 0x65); the others are carried
// out silently. Commands that need the target in programming mode are refused while it is not:
// value commands answer 0xFF (what an idle ISP line reads), status commands a failure status,
// and nothing on the chip changes. Unknown commands are ignored.
#include <array>
#include <cstdint>
#include <optional>

#include "sim/chip_state.h"
#include "sim/virtual_avr.h"

namespace flashet::sim {

using Report = std::array<uint8_t, 65>;

// What one command cost on the ISP side, for the timing model.
struct IspWork {
  int64_t bits = 0;          // bits shifted to and from the target
  int64_t busy_micros = 0;   // time the target needs on its own (page write, erase, ...)
};

class Firmware {
 public:
  explicit Firmware(ChipState& chip);

  // Handles one output report (byte 0 the report id, byte 1 the command).
  std::optional<Report> Handle(const Report& request);

  bool programming() const { return programming_; }
  const IspWork& last_work() const { return work_; }

 private:
  Report Reply(uint8_t status) const;
  std::optional<Report> EnterProgrammingMode();
  std::optional<Report> ReadFlashBlock(const Report& request);
  std::optional<Report> ReadEepromBlock(const Report& request);
  bool BlockReadFails();
  uint32_t WordAddress(uint8_t high, uint8_t low) const;

  ChipState& chip_;
  VirtualAvr avr_;
  bool programming_ = false;
  uint8_t extended_address_ = 0;
  IspWork work_;
};

}  // namespace flashet::sim
