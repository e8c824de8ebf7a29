#pragma once
// Blank check: whether flash and EEPROM of the current device's chip hold only 0xFF, read
// through the same transfers as every memory read. Each memory's result goes through the
// message sink as one line: "Flash is blank." (kind 2) or "Flash is not blank: first byte
// 0xNN at address 0xAAAA." (kind 1); the same for EEPROM. The command line and the window
// both run it.
#include <cstdint>
#include <optional>

#include "core/hooks.h"
#include "core/memory_jobs.h"

namespace flashet {

struct MemoryBlankness {
  bool read = false;                      // false: the read failed or was cancelled
  std::optional<int64_t> first_non_blank;  // the first address not holding 0xFF
  uint8_t value = 0xFF;                    // the byte found there
  bool Blank() const { return read && !first_non_blank; }
};

struct BlankCheckResult {
  MemoryBlankness flash;
  MemoryBlankness eeprom;
  bool AllRead() const { return flash.read && eeprom.read; }
  bool Blank() const { return flash.Blank() && eeprom.Blank(); }
};

// Reads the whole of `memory` and finds its first byte other than 0xFF. Logs the memory's
// line when the read succeeded; a failed block read raises as a read does.
MemoryBlankness CheckMemoryBlank(Memory memory, const TransferHooks& hooks = {});

// Flash, then EEPROM (not read when the flash read failed or was cancelled).
BlankCheckResult CheckChipBlank(const TransferHooks& hooks = {});

}  // namespace flashet
