#include "cmd/read_config.h"

#include <array>
#include <string>

#include "cmd/console.h"
#include "core/chip.h"
#include "core/config_byte_fields.h"
#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "platform/hex_text.h"

namespace flashet::cmd {
namespace {

void PrintFields(int config_byte, uint8_t value) {
  for (const ConfigFieldReading& field : ReadConfigByteFields(config_byte, value)) {
    WriteOutputLine(field.name + " = " + field.text + " (0x" + HexByte(field.value) + ")");
  }
}

}  // namespace

bool ReadConfig() {
  Signature signature{};
  if (!ReadSignature(signature)) return false;
  std::array<uint8_t, 3> fuses = {0xFF, 0xFF, 0xFF};
  if (!ReadFuseBytes(fuses[0], fuses[1], fuses[2], true)) return false;
  uint8_t lock = 0xFF;
  if (!ReadLockByte(lock, true)) return false;

  static constexpr std::array<const char*, 3> kFuseNames = {"low", "high", "extended"};
  const int fuse_count = GetFuseByteCount();
  WriteOutputLine("Device = " + GetDeviceName());
  WriteOutputLine("Signature = 0x" + HexByte(signature[0]) + " 0x" + HexByte(signature[1]) +
                  " 0x" + HexByte(signature[2]));
  for (int k = 0; k < fuse_count && k < 3; ++k) {
    WriteOutputLine(std::string("Fuse ") + kFuseNames.at(static_cast<size_t>(k)) + " = 0x" +
                    HexByte(fuses.at(static_cast<size_t>(k))));
  }
  WriteOutputLine("Lock = 0x" + HexByte(lock));
  for (int k = 0; k < fuse_count && k < 3; ++k) PrintFields(k + 1, fuses.at(static_cast<size_t>(k)));
  PrintFields(kLockByte, lock);
  return true;
}

}  // namespace flashet::cmd
