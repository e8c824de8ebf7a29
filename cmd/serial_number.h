#pragma once
// The serial number a run places into the flash or EEPROM data before writing it ("-w", "-n",
// "-t", "-m"), and its checks against the current device.
#include <cstdint>
#include <optional>
#include <string_view>

#include "cmd/command_line.h"
#include "core/memory_jobs.h"

namespace flashet::cmd {

struct SerialNumber {
  uint32_t address = 0;
  uint32_t value = 0;
  int width = 4;  // bytes: 2 with "-t", else 4
  Memory memory = Memory::kFlash;
};

// Bare hexadecimal digits (either case, no prefix, no sign, no blanks) whose value fits 32 bits.
std::optional<uint32_t> ParseHexDigits(std::string_view text);

// Runs the checks in their fixed order for a command line that holds "-w". On the first failure
// logs its message (kind 1) and gives nothing: the run ends. The memory sizes are the current
// device's.
std::optional<SerialNumber> CheckSerialNumber(CommandLine& line);

}  // namespace flashet::cmd
