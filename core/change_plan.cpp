#include "core/change_plan.h"

#include <array>
#include <cstddef>
#include <string>

#include "core/chip_identity.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "core/transfer_image_device.h"
#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

std::optional<std::string> ImageRefusal(Memory memory, const TVTXHexFile* image) {
  if (image == nullptr) return std::nullopt;
  try {
    RefuseImageBuiltForAnotherDevice(*image);
  } catch (const Error& error) {
    return error.what();
  }
  const int64_t size = MemorySize(memory);
  if (image->GetSize() <= size) return std::nullopt;
  return std::string("File content is too big to fit in ") + MemoryName(memory) +
         " memory: highest address 0x" + HexText(image->GetSize() - 1) + ", memory size 0x" +
         HexText(size) + " (" + std::to_string(size) + " bytes)!";
}

std::optional<std::string> FuseCountRefusal(const std::vector<uint8_t>& fuses) {
  const auto count = static_cast<std::size_t>(GetFuseByteCount());
  if (fuses.size() <= count) return std::nullopt;
  return GetDeviceName() + " has " + std::to_string(count) + " fuse byte" +
         (count == 1 ? "" : "s") + "; --fuses gave " + std::to_string(fuses.size()) + ".";
}

// A plan without fuse or lock bytes reads nothing of the definitions.
std::optional<std::string> ConfigValueRefusal(const ChangePlan& plan) {
  if (auto refusal = FuseCountRefusal(plan.fuses)) return refusal;
  // Judged against itself a value changes no field, so only the lists speak here; protected
  // fields wait for the chip's present value.
  for (std::size_t k = 0; k < plan.fuses.size(); ++k) {
    const int config_byte = static_cast<int>(k + 1);
    if (auto refusal = ConfigByteRefusal(config_byte, plan.fuses[k], plan.fuses[k])) return refusal;
  }
  if (plan.lock) return ConfigByteRefusal(kLockByte, *plan.lock, *plan.lock);
  return std::nullopt;
}

PlanChipCheck ReadAndJudge(const ChangePlan& plan) {
  PlanChipCheck check;
  const OwnLinkFrame frame(true);
  if (!frame.ok()) return check;
  if (!ReadSignatureOnLink(check.signature)) return check;
  if (std::optional<WrongChipError> refusal = WrongChipRefusal(check.signature)) throw *refusal;
  if (!plan.fuses.empty()) {
    std::array<uint8_t, 3> present = {0xFF, 0xFF, 0xFF};
    if (!ReadFuseBytes(present[0], present[1], present[2], false)) return check;
    for (std::size_t k = 0; k < plan.fuses.size() && k < present.size(); ++k) {
      const int config_byte = static_cast<int>(k + 1);
      check.refusal = ConfigByteRefusal(config_byte, plan.fuses[k], present[k], plan.lockout);
      if (check.refusal) break;
    }
  }
  check.read = true;
  return check;
}

}  // namespace

std::optional<std::string> PlanInputRefusal(const ChangePlan& plan) {
  if (auto refusal = ConfigValueRefusal(plan)) return refusal;
  if (auto refusal = ImageRefusal(Memory::kFlash, plan.flash_image)) return refusal;
  return ImageRefusal(Memory::kEEPROM, plan.eeprom_image);
}

PlanChipCheck CheckPlanOnChip(const ChangePlan& plan) {
  // Quiet: its programming-mode lines would read as the run's first steps, and a chip it could
  // not read is left to the jobs, whose own frames say why.
  const ScopedMessageSink quiet({});
  return ReadAndJudge(plan);
}

}  // namespace flashet
