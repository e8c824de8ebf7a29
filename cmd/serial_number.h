#pragma once
// The serial number a run places into the flash or EEPROM data before writing it ("-w", "-n",
// "-t", "-m"), and its checks against the current device. "-n next" leaves the number to the
// production store: the next one it has not issued.
#include <cstdint>
#include <optional>
#include <string_view>

#include "cmd/command_line.h"
#include "core/memory_jobs.h"
#include "core/production/serial_number.h"

namespace flashet::cmd {

// The "-n" word that asks the store for its next unused number.
inline constexpr std::string_view kNextSerialNumber = "next";

struct SerialNumber {
  uint32_t address = 0;
  // The number to stamp: "-n" as given until the store's claim, the claimed one after it;
  // nothing for "-n next" before the claim.
  std::optional<uint32_t> value;
  int width = 4;  // bytes: 2 with "-t", else 4
  Memory memory = Memory::kFlash;
};

// Runs the checks in their fixed order for a command line that holds "-w". On the first failure
// logs its message (kind 1) and gives nothing: the run ends. The memory sizes are the current
// device's.
std::optional<SerialNumber> CheckSerialNumber(CommandLine& line);

}  // namespace flashet::cmd
