/*
 * Turns the fuse and lock options into a request, then writes the requested bytes to the chip and
 * compares them with a fresh read. Parsing touches only the command line. RunConfigSteps carries
 * one success flag from the earlier steps through the fuses to the lock byte, which is written
 * only while that flag still holds.
 */
#include "cmd/config_bytes.h"

#include <array>
#include <string_view>

#include "cmd/options.h"
#include "core/chip.h"
#include "core/config_byte_fields.h"
#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "core/message.h"
#include "platform/hex_text.h"

namespace flashet::cmd {
namespace {

constexpr size_t kMaxFuseBytes = 3;
constexpr std::array<const char*, kMaxFuseBytes> kFuseByteNames = {"low", "high", "extended"};

// Splits at each colon, low byte first. For "E2:D9" the colon at 2 yields "E2", start moves to 3,
// and the search then finds no colon, so the rest, "D9", is the last byte. One bad piece rejects
// the whole text.
std::optional<std::vector<uint8_t>> ParseFuseBytes(const std::string& text) {
  std::vector<uint8_t> bytes;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    const std::optional<uint8_t> byte = ParseHexByte(text.substr(start, colon - start));
    if (!byte) return std::nullopt;
    bytes.push_back(*byte);
    if (colon == std::string::npos) return bytes;
    start = colon + 1;
  }
}

bool WriteAndVerifyFuses(const std::vector<uint8_t>& given, LockoutPolicy lockout) {
  const size_t count = static_cast<size_t>(GetFuseByteCount());
  // When the request covers every fuse byte of the device, the chip is not read beforehand and
  // slots beyond the device's count stay 0xFF. With only E2 given and 62, D9, FF on the chip, the
  // values become E2, D9, FF.
  std::array<uint8_t, kMaxFuseBytes> values = {0xFF, 0xFF, 0xFF};
  // Bytes left out keep what the chip holds: they are written back as read.
  if (given.size() < count && !ReadFuseBytes(values[0], values[1], values[2], true)) return false;
  // The request was checked against the device's count, which never exceeds three.
  for (size_t k = 0; k < given.size() && k < kMaxFuseBytes; ++k) values[k] = given[k];
  if (!WriteFuseBytes(values[0], values[1], values[2], true, FusePatternErrorForm::kWindow,
                      lockout)) {
    return false;
  }
  std::array<uint8_t, kMaxFuseBytes> read = values;
  if (!ReadFuseBytes(read[0], read[1], read[2], true)) return false;
  bool match = true;
  for (size_t k = 0; k < count; ++k) {
    // The field lookup numbers fuse bytes from 1, so the low byte at k = 0 is asked for as 1. The
    // loop does not stop at a mismatch, so every differing byte gets its own line.
    if (SameConfigFieldBits(static_cast<int>(k + 1), values[k], read[k])) continue;
    match = false;
    Message(std::string("Fuse bits (") + kFuseByteNames[k] + ") do not match. Expected 0x" +
                HexByte(values[k]) + ", read 0x" + HexByte(read[k]) + ".",
            kMessageError);
  }
  if (!match) {
    Message("Fuse bits do not match!", kMessageError);
    return false;
  }
  Message("Fuse bits verified.", kMessageSuccess);
  return true;
}

bool WriteAndVerifyLock(uint8_t lock) {
  if (!WriteLockByte(lock, true)) return false;
  uint8_t read = lock;
  if (!ReadLockByte(read, true)) return false;
  if (SameConfigFieldBits(kLockByte, lock, read)) {
    Message("Lock bits verified.", kMessageSuccess);
    return true;
  }
  Message("Lock bits do not match. Expected 0x" + HexByte(lock) + ", read 0x" + HexByte(read) + ".",
          kMessageError);
  Message("Lock bits do not match!", kMessageError);
  return false;
}

}  // namespace

ParsedConfigRequest ParseConfigRequest(CommandLine& line) {
  ParsedConfigRequest parsed;
  if (line.FindOption(kOptionFuses)) {
    // Both options share one value slot, so the fuse text is taken before the lock lookup can
    // replace it.
    const std::string text = line.OptionValue();
    const std::optional<std::vector<uint8_t>> bytes = ParseFuseBytes(text);
    if (!bytes) {
      parsed.error = "Fuse bytes (--fuses " + text + ") in wrong format.";
      return parsed;
    }
    parsed.request.fuses = *bytes;
  }
  if (line.FindOption(kOptionLock)) {
    const std::string text = line.OptionValue();
    parsed.request.lock = ParseHexByte(text);
    if (!parsed.request.lock) parsed.error = "Lock byte (--lock " + text + ") in wrong format.";
  }
  if (line.FindOption(kOptionAllowLockout)) parsed.request.lockout = LockoutPolicy::kAllowLockout;
  return parsed;
}

bool RunConfigSteps(const ConfigRequest& request, bool earlier_steps_succeeded) {
  bool succeeded = earlier_steps_succeeded;
  // An earlier failure does not hold back the fuses; it only keeps the result false and the lock
  // byte unwritten.
  if (!request.fuses.empty() && !WriteAndVerifyFuses(request.fuses, request.lockout)) succeeded = false;
  if (!request.lock) return succeeded;
  // Lock bits would hide a chip that failed from the read-back that shows why; an erase is the
  // only way to clear them again.
  if (!succeeded) {
    Message("Lock bits are not written: an earlier step failed.", kMessageError);
    return false;
  }
  return WriteAndVerifyLock(*request.lock);
}

}  // namespace flashet::cmd
