// TForm1's chip erase (F8) and Write all (F4): fuse bytes, flash, EEPROM and lock bits in one
// run, each step only after the one before it succeeded.
#include <QAction>
#include <array>
#include <optional>

#include "core/chip.h"
#include "core/fuse_definitions.h"
#include "core/message.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/main_form.h"
#include "gui/memory_panels.h"
#include "gui/production_log.h"
#include "gui/serial_number.h"

namespace flashet::gui {

void TForm1::ActChipEraseExecute() {
  const BusyScope busy(busy_);
  RecordWindowOperation(*this, State(), *dialogs_, WindowOperation::kChipErase,
                        [this](ProductionJob&) { return SetSlowClock() && EraseChip(true); });
}

void TForm1::ActWriteAllExecute() {
  const BusyScope busy(busy_);
  std::optional<bool> result;
  bool raised = true;
  RunShowingErrors(*dialogs_, this, [&] {
    RecordWindowOperation(*this, State(), *dialogs_, WindowOperation::kWriteAll, [&](ProductionJob& production) {
      result = WriteAllSteps(production);
      return result.value_or(false);
    });
    raised = false;
  });
  // A run its error ended also failed: the box says so after the error's own.
  if (raised) result = false;
  // Nothing: a fuse step that failed has said so in the log, and Write all ended there.
  if (!result) return;
  if (!*result) dialogs_->ShowMessage(this, MessageIcon::kError, "Writing failed!");
}

std::optional<bool> TForm1::WriteAllSteps(ProductionJob& production) {
  // Before the chip changes: a number the store refuses leaves the chip as it was.
  if (serial_number_->Enabled() && !serial_number_->Claim(production)) return false;
  bool result = true;
  // A device without fuse bytes has nothing to write there; the memories and lock bits still do.
  if (GetFuseByteCount() > 0) {
    const std::array<uint8_t, 3> wanted = fuse_editor_->FusePanelBytes();
    if (!SetSlowClock() || !WriteFuseBytes(wanted[0], wanted[1], wanted[2], true)) return std::nullopt;
    std::array<uint8_t, 3> read = {0, 0, 0};
    if (!ReadFuseBytes(read[0], read[1], read[2], true)) return std::nullopt;
    if (!fuse_editor_->FuseBytesDifferingFrom(read).empty()) {
      Message("Fuse bits verification failed!", kMessageError);
      result = false;
    }
  }
  if (result && !memory_panels_->FileName(Memory::kFlash).trimmed().isEmpty()) result = memory_panels_->WriteFlash();
  // With the automatic serial number on, the EEPROM step runs even without a file: a chip that
  // left the bench without its number must not be reported as written.
  const bool eeprom_named = !memory_panels_->FileName(Memory::kEEPROM).trimmed().isEmpty();
  if (result && (eeprom_named || serial_number_->Enabled())) result = memory_panels_->WriteEEPROM(production);
  if (result) {
    result = SetSlowClock() && WriteLockByte(fuse_editor_->GetPanelValue(*fuse_lock_.lock_panel), true);
  }
  return result;
}

}  // namespace flashet::gui
