// The Write / Verify / Read buttons of the fuse bar and of the lock bar. The fuse buttons hold
// the busy state for their run; the lock buttons leave it alone. Every operation sends the slow
// ISP clock first and goes on only when the programmer confirmed it; the core logs each step.
#include <QString>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/chip.h"
#include "core/config_byte_fields.h"
#include "core/fuse_definitions.h"
#include "core/message.h"
#include "gui/dialogs.h"
#include "gui/fuse_editor/busy_state.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "platform/hex_text.h"

namespace flashet::gui {
namespace {

constexpr std::array<const char*, 3> kFuseByteNames{"low", "high", "extended"};

std::string MismatchLine(const std::string& what, uint8_t expected, uint8_t read) {
  return what + " do not match. Expected 0x" + flashet::HexByte(expected) + ", read 0x" +
         flashet::HexByte(read) + ".";
}

}  // namespace

std::array<uint8_t, 3> FuseLockEditor::FusePanelBytes() const {
  return {GetPanelValue(*widgets_.fuse_panels[0]), GetPanelValue(*widgets_.fuse_panels[1]),
          GetPanelValue(*widgets_.fuse_panels[2])};
}

std::vector<size_t> FuseLockEditor::FuseBytesDifferingFrom(const std::array<uint8_t, 3>& chip) const {
  const std::array<uint8_t, 3> expected = FusePanelBytes();
  std::vector<size_t> differing;
  // Bytes the device lacks were never read.
  const size_t count = std::min(static_cast<size_t>(std::max(GetFuseByteCount(), 0)), chip.size());
  for (size_t k = 0; k < count; ++k) {
    if (!SameConfigFieldBits(static_cast<int>(k + 1), expected[k], chip[k])) differing.push_back(k);
  }
  return differing;
}

void FuseLockEditor::AdvGlowButton1Click() {
  const BusyScope busy(host_.busy_state());
  if (!host_.SetSlowClock()) return;
  // The core writes only the bytes the device has.
  WriteFuseBytes(GetPanelValue(*widgets_.fuse_panels[0]), GetPanelValue(*widgets_.fuse_panels[1]),
                 GetPanelValue(*widgets_.fuse_panels[2]), true);
}

void FuseLockEditor::AdvGlowButton2Click() {
  const BusyScope busy(host_.busy_state());
  if (!host_.SetSlowClock()) return;
  std::array<uint8_t, 3> chip{0xFF, 0xFF, 0xFF};
  if (!ReadFuseBytes(chip[0], chip[1], chip[2], true)) return;
  const std::array<uint8_t, 3> expected = FusePanelBytes();
  const std::vector<size_t> differing = FuseBytesDifferingFrom(chip);
  for (const size_t k : differing) {
    Message(MismatchLine(std::string("Fuse bits (") + kFuseByteNames[k] + ")", expected[k], chip[k]), kMessageError);
  }
  if (differing.empty()) {
    Message("Fuse bits verified.", kMessageSuccess);
  } else {
    host_.dialogs().ShowMessage(DialogParent(), MessageIcon::kWarning, "Fuse bits do not match!");
  }
}

void FuseLockEditor::AdvGlowButton3Click() {
  const BusyScope busy(host_.busy_state());
  if (!host_.SetSlowClock()) return;
  std::array<uint8_t, 3> chip{0xFF, 0xFF, 0xFF};
  if (!ReadFuseBytes(chip[0], chip[1], chip[2], true)) return;
  // Bytes the device lacks were not read and leave their panels alone.
  const int count = GetFuseByteCount();
  for (size_t k = 0; k < static_cast<size_t>(count) && k < chip.size(); ++k) {
    SetPanelValueFromChip(chip[k], *widgets_.fuse_panels[k]);
  }
}

void FuseLockEditor::AdvGlowButton9Click() {
  if (!host_.SetSlowClock()) return;
  WriteLockByte(GetPanelValue(*widgets_.lock_panel), true);
}

void FuseLockEditor::AdvGlowButton10Click() {
  if (!host_.SetSlowClock()) return;
  uint8_t chip = 0xFF;
  if (!ReadLockByte(chip, true)) return;
  const uint8_t expected = GetPanelValue(*widgets_.lock_panel);
  if (expected == chip) {
    Message("Lock bits verified.", kMessageSuccess);
    return;
  }
  Message(MismatchLine("Lock bits", expected, chip), kMessageError);
  host_.dialogs().ShowMessage(DialogParent(), MessageIcon::kWarning, "Lock bits do not match!");
}

void FuseLockEditor::AdvGlowButton11Click() {
  if (!host_.SetSlowClock()) return;
  uint8_t chip = 0xFF;
  if (!ReadLockByte(chip, true)) return;
  SetPanelValueFromChip(chip, *widgets_.lock_panel);
}

}  // namespace flashet::gui
