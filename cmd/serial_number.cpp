/*
 * Builds a SerialNumber from the command line, stopping at the first check that fails. FindOption
 * selects the option whose text OptionValue then reads, so each such pair must stay together and
 * in order.
 */
#include "cmd/serial_number.h"

#include "cmd/options.h"
#include "core/message.h"

namespace flashet::cmd {
namespace {

std::optional<SerialNumber> Refuse(const char* message) {
  Message(message, kMessageError);
  return std::nullopt;
}

}  // namespace

std::optional<SerialNumber> CheckSerialNumber(CommandLine& line) {
  SerialNumber serial;
  // The result goes untested because the caller guarantees that the option is present.
  line.FindOption(kOptionSerialAddress);
  const std::optional<uint32_t> address = ParseHexDigits(line.OptionValue());
  if (!address) return Refuse("Serial number address in wrong format.");
  serial.address = *address;

  serial.width = line.FindOption(kOptionSerial16Bit) ? 2 : 4;

  if (!line.FindOption(kOptionSerialValue)) {
    return Refuse("Serial number value not specified, use -n option.");
  }
  // For "next" the value stays empty, which skips the hexadecimal and range checks.
  if (line.OptionValue() != kNextSerialNumber) {
    serial.value = ParseHexDigits(line.OptionValue());
    if (!serial.value) return Refuse("Serial number in wrong format.");
    // With the 16-bit option, FFFF passes and 10000 is refused.
    if (*serial.value > SerialNumberLimit(serial.width)) {
      return Refuse("Serial number value exceeds type range.");
    }
  }

  serial.memory = line.FindOption(kOptionSerialInEEPROM) ? Memory::kEEPROM : Memory::kFlash;
  if (!SerialNumberFits(serial.address, serial.width, MemorySize(serial.memory))) {
    return Refuse(serial.memory == Memory::kEEPROM
                      ? "Serial number address out of EEPROM memory range."
                      : "Serial number address out of Flash memory range.");
  }
  return serial;
}

}  // namespace flashet::cmd
