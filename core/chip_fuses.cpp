// Fuse bytes are read and written with raw ISP instructions built from the current device's
// instruction patterns, so a new device needs only a new description.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/chip.h"
#include "core/chip_identity.h"
#include "core/chip_report.h"
#include "core/config_byte_fields.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "platform/error.h"

namespace flashet {
namespace {

constexpr std::size_t kPatternBits = 32;
constexpr std::array<const char*, 3> kFuseByteNames = {"low", "high", "extended"};

// The number of fuse bytes to touch: the device's own count, never more than three patterns.
std::size_t FuseBytesToUse() {
  const int count = GetFuseByteCount();
  return static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(kFuseByteNames.size())));
}

// A pattern that holds fewer than 32 bit characters would send an instruction with made-up
// bits to the chip; such a description is refused before anything is sent.
bool PatternsComplete(const FusePatterns& patterns, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (patterns[k].size() < kPatternBits) return false;
  }
  return true;
}

// Judges the protected fields against what the chip holds now, not the factory's values: a chip
// whose DWEN is programmed may keep it, and one that was never changed must not get it. Logs
// the refusal, or the one warning line for the fields the lockout policy lets change.
bool ProtectedFieldsAllowed(const std::array<uint8_t, 3>& values, std::size_t count,
                            LockoutPolicy policy) {
  std::array<uint8_t, 3> present = {0xFF, 0xFF, 0xFF};
  bool read = false;
  {
    // The job's lines are its writes; the read before them only says something when it fails.
    const ScopedMessageSink quiet({});
    read = ReadFuseBytes(present[0], present[1], present[2], false);
  }
  if (!read) {
    Message("Writing fuse bytes failed: the present fuse bytes could not be read!", kMessageError);
    return false;
  }
  std::vector<std::string> lockout;
  for (std::size_t k = 0; k < count; ++k) {
    const int config_byte = static_cast<int>(k + 1);
    if (const std::optional<std::string> refusal =
            ConfigByteRefusal(config_byte, values[k], present[k], policy)) {
      Message(*refusal, kMessageError);
      return false;
    }
    for (std::string& name : LockoutFieldChanges(config_byte, present[k], values[k])) {
      lockout.push_back(std::move(name));
    }
  }
  if (lockout.empty()) return true;
  std::string names;
  for (const std::string& name : lockout) names += (names.empty() ? "" : ", ") + name;
  const bool one = lockout.size() == 1;
  Message(std::string("Warning: fuse bit") + (one ? " " : "s ") + names + (one ? " changes" : " change") +
              "; the chip may then answer only to high-voltage programming.",
          kMessagePlain);
  return true;
}

}  // namespace

bool ReadFuseBytes(uint8_t& low, uint8_t& high, uint8_t& extended, bool own_link) {
  const OwnLinkFrame frame(own_link);
  if (!frame.ok()) return false;
  FusePatterns patterns;
  GetFuseReadPatterns(patterns);
  const std::size_t count = FuseBytesToUse();
  if (!PatternsComplete(patterns, count)) {
    throw Error("Read fuse instruction definition for " + GetDeviceName() + " invalid!");
  }
  // The outputs change only once every byte was answered: a missing reply would give the
  // instruction's own code, which written back as a fuse byte could disable the chip.
  std::array<uint8_t, 3> values = {low, high, extended};
  for (std::size_t k = 0; k < count; ++k) {
    const Instruction instruction = BuildInstruction(patterns[k], Instruction{});
    const ReplyWatch watch;
    values[k] = SendSPIInstruction(instruction[0], instruction[1], instruction[2], instruction[3]);
    if (watch.LogMissedReply(std::string("Reading fuse byte (") + kFuseByteNames[k] + ") failed")) {
      return false;
    }
    Message(std::string("Fuse byte (") + kFuseByteNames[k] + ") read: 0x" + HexByte(values[k]) +
                ".",
            kMessageSuccess);
  }
  low = values[0];
  high = values[1];
  extended = values[2];
  return true;
}

bool WriteFuseBytes(uint8_t low, uint8_t high, uint8_t extended, bool own_link,
                    FusePatternErrorForm error_form, LockoutPolicy policy) {
  const OwnLinkFrame frame(own_link);
  if (!frame.ok()) return false;
  FusePatterns patterns;
  GetFuseWritePatterns(patterns, error_form);
  const std::size_t count = FuseBytesToUse();
  if (!PatternsComplete(patterns, count)) {
    std::string text = "Write fuse instruction definition for " + GetDeviceName() + " invalid!";
    if (error_form == FusePatternErrorForm::kWindow) {
      text += " The pattern holds fewer than 32 bits.";
    }
    throw Error(text);
  }
  // A device without fuse bytes is sent nothing, so there is nothing to check either.
  if (count > 0 && !CheckChipIsSelectedDevice(own_link)) return false;
  const std::array<uint8_t, 3> values = {low, high, extended};
  if (count > 0 && !ProtectedFieldsAllowed(values, count, policy)) return false;
  for (std::size_t k = 0; k < count; ++k) {
    const Instruction instruction = BuildInstruction(patterns[k], Instruction{0, 0, 0, values[k]});
    SendSPIInstruction(instruction[0], instruction[1], instruction[2], instruction[3]);
    if (LogUnsentReport("Writing fuse bytes failed")) return false;
    Message(std::string("Writing fuse byte (") + kFuseByteNames[k] + "): 0x" + HexByte(values[k]) +
                ".",
            kMessageSuccess);
  }
  return true;
}

}  // namespace flashet
