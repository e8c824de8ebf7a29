#include "cmd/serial_number.h"

#include "cmd/options.h"
#include "core/device_database.h"
#include "core/message.h"

namespace flashet::cmd {
namespace {

int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

std::optional<SerialNumber> Refuse(const char* message) {
  Message(message, kMessageError);
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseHexDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char digit : text) {
    const int digit_value = HexDigitValue(digit);
    if (digit_value < 0) return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit_value);
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<SerialNumber> CheckSerialNumber(CommandLine& line) {
  SerialNumber serial;
  line.FindOption(kOptionSerialAddress);
  const std::optional<uint32_t> address = ParseHexDigits(line.OptionValue());
  if (!address) return Refuse("Serial number address in wrong format.");
  serial.address = *address;

  serial.width = line.FindOption(kOptionSerial16Bit) ? 2 : 4;

  if (!line.FindOption(kOptionSerialValue)) {
    return Refuse("Serial number value not specified, use -n option.");
  }
  const std::optional<uint32_t> value = ParseHexDigits(line.OptionValue());
  if (!value) return Refuse("Serial number in wrong format.");
  serial.value = *value;
  if (serial.width == 2 && serial.value > 0xFFFF) {
    return Refuse("Serial number value exceeds type range.");
  }

  serial.memory = line.FindOption(kOptionSerialInEEPROM) ? Memory::kEEPROM : Memory::kFlash;
  // 64-bit sums: an address near 4 GiB must not wrap around into range.
  const int64_t memory_size = serial.memory == Memory::kEEPROM
                                  ? static_cast<int64_t>(GetEEPROMMemorySize())
                                  : static_cast<int64_t>(GetFlashMemorySize());
  // The number may end at the second-to-last byte at the latest, as WriteValue places it only
  // below that bound.
  if (static_cast<int64_t>(serial.address) + serial.width >= memory_size) {
    return Refuse(serial.memory == Memory::kEEPROM
                      ? "Serial number address out of EEPROM memory range."
                      : "Serial number address out of Flash memory range.");
  }
  return serial;
}

}  // namespace flashet::cmd
