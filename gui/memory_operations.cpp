// TForm1's memory panels and the two memory actions: choosing and colouring the file edits,
// writing, verifying and reading flash and EEPROM behind the progress window, chip erase (F8)
// and Write all (F4).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <array>
#include <optional>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "core/memory_image_file.h"
#include "core/memory_jobs.h"
#include "core/message.h"
#include "core/transfer.h"
#include "gui/caption_panel.h"
#include "gui/file_to_write_line.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "gui/glow_button.h"
#include "gui/main_form.h"
#include "gui/memory_file_filters.h"
#include "gui/production_log.h"
#include "gui/progress_form.h"
#include "gui/serial_number.h"
#include "hex/vtx_hex_file.h"

namespace flashet::gui {
namespace {

const QColor kExistingFileColour{Qt::black};
const QColor kMissingFileColour{225, 100, 100};

QString WritingText(Memory memory) { return memory == Memory::kFlash ? "Writing flash..." : "Writing EEPROM..."; }
QString ReadingText(Memory memory) { return memory == Memory::kFlash ? "Reading flash..." : "Reading EEPROM..."; }

bool ReadMemory(Memory memory, TVTXHexFile& image, int64_t byte_count, const TransferHooks& hooks) {
  return memory == Memory::kFlash ? ReadFlashMemory(image, byte_count, hooks)
                                  : ReadEEPROMMemory(image, byte_count, hooks);
}

}  // namespace

// Wires the memory controls by object name, so it can run only once the panels have created them.
// Each handler goes through RunHandler, which stands between it and Qt's signal delivery: the
// handlers report some failures by throwing, and an exception must not travel through Qt's event
// loop.
void TForm1::ConnectMemoryHandlers() {
  const auto on_click = [this](const char* name, void (TForm1::*handler)()) {
    connect(findChild<GlowButton*>(name), &QPushButton::clicked, this,
            [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
  };
  on_click("BtnSelectFlashFile", &TForm1::BtnSelectFlashFileClick);
  on_click("BtnSelectEEPROMFile", &TForm1::BtnSelectEEPROMFileClick);
  on_click("BtnWriteFlash", &TForm1::BtnWriteFlashClick);
  on_click("BtnWriteEEPROM", &TForm1::BtnWriteEEPROMClick);
  on_click("BtnVerifyFlash", &TForm1::BtnVerifyFlashClick);
  on_click("BtnVerifyEEPROM", &TForm1::BtnVerifyEEPROMClick);
  // The small first letter is deliberate for the lookup: findChild compares names
  // case-sensitively, so this has to match the button's name exactly.
  on_click("btnReadFlash", &TForm1::BtnReadFlashClick);
  on_click("BtnReadEEPROM", &TForm1::BtnReadEEPROMClick);
  connect(act_chip_erase_, &QAction::triggered, this, [this] { RunHandler([this] { ActChipEraseExecute(); }); });
  connect(act_write_all_, &QAction::triggered, this, [this] { RunHandler([this] { ActWriteAllExecute(); }); });
  for (const char* name : {"EdFlashFile", "EdEEPROMFile"}) {
    auto* edit = findChild<QLineEdit*>(name);
    // textChanged also fires for setText, so a path set by ChooseHexFile is coloured just like a
    // typed one.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { EdFileChange(*edit); });
  }
  // Owned by its panel.
  serial_number_ = new SerialNumberPanel(*serial_panel_, *dialogs_, [this] { MarkModified(); });
}

// Finds the edit by name on each call and dereferences it unchecked, so both edits must exist
// under these names.
QLineEdit& TForm1::FileEdit(Memory memory) const {
  return *findChild<QLineEdit*>(memory == Memory::kFlash ? "EdFlashFile" : "EdEEPROMFile");
}

bool TForm1::IsChecked(const char* check_box) const { return findChild<QCheckBox*>(check_box)->isChecked(); }

// An empty text or a folder counts as missing too. The disk is looked at only when the text
// changes: a file created or deleted later keeps the old colour until then.
void TForm1::EdFileChange(QLineEdit& edit) {
  QPalette palette = edit.palette();
  palette.setColor(QPalette::Text, QFileInfo(edit.text()).isFile() ? kExistingFileColour : kMissingFileColour);
  edit.setPalette(palette);
  MarkModified();
}

void TForm1::ChooseHexFile(Memory memory) {
  FileDialogRequest request;
  request.filter = memory == Memory::kFlash ? kFlashOpenFilter : kEEPROMOpenFilter;
  request.default_suffix = "hex";
  request.must_exist = true;
  request.initial_path = FileEdit(memory).text();
  // A cancelled dialog leaves the edit, and with it the project's modified flag, untouched.
  if (const std::optional<QString> path = dialogs_->ChooseFile(this, request)) FileEdit(memory).setText(*path);
}

void TForm1::BtnSelectFlashFileClick() { ChooseHexFile(Memory::kFlash); }
void TForm1::BtnSelectEEPROMFileClick() { ChooseHexFile(Memory::kEEPROM); }

// Shared by the flash button and Write all; both hold the busy guard around it, so it takes none
// itself. The cancel flag is cleared first because the progress window works on the same flag, and
// a cancel left from the previous run would still be in it. The clock is set before the file is
// loaded, so a programmer that does not respond ends the step early.
bool TForm1::WriteFlash() {
  cancel_flag_ = 0;
  if (!SetSelectedClock()) return false;
  TVTXHexFile image;
  LogFileToWrite(FileEdit(Memory::kFlash).text());  // hook: which firmware goes in
  LoadMemoryImage(Memory::kFlash, FileEdit(Memory::kFlash).text().toStdString(), image);
  ProgressWindowScope progress(this, &cancel_flag_);
  return WriteAndVerify(Memory::kFlash, image, progress);
}

// Covers three cases: a file alone, a file with the serial number placed in it, and the number
// alone. With neither there is nothing to write, and it warns and returns false.
bool TForm1::WriteEEPROM() {
  cancel_flag_ = 0;
  const QString file_name = FileEdit(Memory::kEEPROM).text().trimmed();
  if (file_name.isEmpty() && !serial_number_->Enabled()) {
    dialogs_->ShowMessage(this, MessageIcon::kWarning, "No file selected.");
    return false;
  }
  if (!SetSelectedClock()) return false;
  TVTXHexFile image;
  if (!file_name.isEmpty()) LogFileToWrite(file_name);  // hook: which data goes in
  if (!file_name.isEmpty()) LoadMemoryImage(Memory::kEEPROM, file_name.toStdString(), image);
  // Comes after the load so that the number goes over the file's data and not under it. Without a
  // file the image was empty until here.
  if (!serial_number_->PlaceAndAdvance(image)) return false;
  // Only now: a box about the file or the number never sits under the progress window.
  ProgressWindowScope progress(this, &cancel_flag_);
  // An empty name gets this far only with the serial number enabled, as the check at the top has
  // turned the other case away.
  if (file_name.isEmpty()) return WriteSerialNumberAlone(image, progress);
  return WriteAndVerify(Memory::kEEPROM, image, progress);
}

// Returns the outcome of the last step that ran: false when the write failed, true when it
// succeeded and verification is unticked, otherwise the result of the comparison. A failed write
// is never followed by a verification.
bool TForm1::WriteAndVerify(Memory memory, const TVTXHexFile& image, ProgressWindowScope& progress) {
  const TransferHooks hooks = progress.Hooks();
  progress.SetText(WritingText(memory));
  const bool written = memory == Memory::kFlash
                           ? WriteFlashMemory(image, IsChecked("CBEraseFlashBeforeProgramming"), hooks)
                           : WriteEEPROMMemory(image, hooks);
  const bool verify = IsChecked(memory == Memory::kFlash ? "CBVerifyFlashAfterProgramming" : "CBVerifyEEPROM");
  if (!written || !verify) return written;
  progress.SetText(QString());
  progress.SetText(ReadingText(memory));
  MemoryJob job;
  job.memory = memory;
  job.verify_count = VerifyCount::kFileLength;
  job.verify_read_errors_raise = true;
  job.hooks = hooks;
  return LogVerification(CompareMemoryWithImage(job, image));
}

// Only the combo box text "2" gives two bytes; any other text counts as four.
bool TForm1::WriteSerialNumberAlone(const TVTXHexFile& image, ProgressWindowScope& progress) {
  // The number is the image's last bytes; the rest of the EEPROM (calibration data kept by
  // EESAVE, say) must come back from the chip as it was.
  const int width = findChild<QComboBox*>("CBSNnob")->currentText() == "2" ? 2 : 4;
  progress.SetText(WritingText(Memory::kEEPROM));
  MemoryJob job;
  job.memory = Memory::kEEPROM;
  job.verify = IsChecked("CBVerifyEEPROM");
  job.verify_count = VerifyCount::kFileLength;
  job.verify_read_errors_raise = true;
  job.hooks = progress.Hooks();
  // The size less the width is where the number begins: a four-byte number at address 16 makes an
  // image of 20 bytes, and 20 - 4 = 16.
  return WriteEEPROMBytesOverChip(job, image, image.GetSize() - width);
}

void TForm1::BtnWriteFlashClick() {
  const ButtonsBusyGuard busy(*this);
  RecordWindowOperation(*this, *dialogs_, WindowOperation::kWriteFlash, [this] { return WriteFlash(); });
}

void TForm1::BtnWriteEEPROMClick() {
  const ButtonsBusyGuard busy(*this);
  RecordWindowOperation(*this, *dialogs_, WindowOperation::kWriteEEPROM, [this] { return WriteEEPROM(); });
}

// Compares the chip with the file named in the edit. Unlike the writes and the erase, it does not
// go through RecordWindowOperation.
void TForm1::VerifyMemory(Memory memory) {
  cancel_flag_ = 0;
  const ButtonsBusyGuard busy(*this);
  if (!SetSelectedClock()) return;
  TVTXHexFile image;
  LoadMemoryImage(memory, FileEdit(memory).text().toStdString(), image);
  ProgressWindowScope progress(this, &cancel_flag_);
  progress.SetText(ReadingText(memory));
  MemoryJob job;
  job.memory = memory;
  // The flash button compares in whole blocks, while the verification after a write in
  // WriteAndVerify stops at the file's length for both memories.
  job.verify_count = memory == Memory::kFlash ? VerifyCount::kFileLengthInBlocks : VerifyCount::kFileLength;
  job.verify_read_errors_raise = true;
  job.hooks = progress.Hooks();
  // The result is for the log alone; no caller is waiting for it.
  LogVerification(CompareMemoryWithImage(job, image));
}

void TForm1::BtnVerifyFlashClick() { VerifyMemory(Memory::kFlash); }
void TForm1::BtnVerifyEEPROMClick() { VerifyMemory(Memory::kEEPROM); }

// Asks for the target before anything touches the chip, so a cancelled dialog costs nothing.
void TForm1::ReadMemoryToNewFile(Memory memory) {
  const ButtonsBusyGuard busy(*this);
  cancel_flag_ = 0;
  FileDialogRequest request;
  request.save = true;
  request.filter = memory == Memory::kFlash ? kFlashSaveFilter : kEEPROMSaveFilter;
  request.default_suffix = "hex";
  const std::optional<QString> path = dialogs_->ChooseFile(this, request);
  if (!path) return;
  // A folder that cannot take the file says so now, not after the whole memory was read.
  TVTXHexFile::CheckCanSaveTo(path->toStdString());
  if (!SetSelectedClock()) return;
  TVTXHexFile image;
  ProgressWindowScope progress(this, &cancel_flag_);
  progress.SetText(ReadingText(memory));
  // The file is written only after the read has reported success, so a failed one does not replace
  // an existing file with partial data.
  if (ReadMemory(memory, image, 0, progress.Hooks())) image.SaveToFile(path->toStdString());
}

void TForm1::BtnReadFlashClick() { ReadMemoryToNewFile(Memory::kFlash); }
void TForm1::BtnReadEEPROMClick() { ReadMemoryToNewFile(Memory::kEEPROM); }

void TForm1::ActChipEraseExecute() {
  const ButtonsBusyGuard busy(*this);
  RecordWindowOperation(*this, *dialogs_, WindowOperation::kChipErase,
                        [this] { return SetSlowClock() && EraseChip(true); });
}

void TForm1::ActWriteAllExecute() {
  const ButtonsBusyGuard busy(*this);
  // Three outcomes are needed where RecordWindowOperation takes only a bool: true is success,
  // false ends in the "Writing failed!" box, and no value means a fuse step has stopped the run.
  // The lambda therefore stores the full result out here and passes on false for no value.
  std::optional<bool> result;
  try {
    RecordWindowOperation(*this, *dialogs_, WindowOperation::kWriteAll, [&] {
      result = WriteAllSteps();
      return result.value_or(false);
    });
  } catch (const std::exception& error) {
    dialogs_->ShowMessage(this, MessageIcon::kError, QString::fromUtf8(error.what()));
    // An exception leaves the result unset, which would look like a stopped fuse step. Setting it
    // to false brings up the general failure box after the one with the reason.
    result = false;
  }
  // Nothing: a fuse step that failed has said so in the log, and Write all ended there.
  if (!result) return;
  if (!*result) dialogs_->ShowMessage(this, MessageIcon::kError, "Writing failed!");
}

// Runs fuses, flash, EEPROM and lock byte in that order, each step only if those before it
// succeeded. The lock byte has to be last, because on an AVR it can bar further programming. The
// fuses and the lock byte go at the slow clock, while WriteFlash and WriteEEPROM switch to the
// selected one themselves, so the slow one is set again at the end.
std::optional<bool> TForm1::WriteAllSteps() {
  bool result = true;
  // A device without fuse bytes has nothing to write there; the memories and lock bits still do.
  if (const int fuse_bytes = GetFuseByteCount(); fuse_bytes > 0) {
    const std::array<uint8_t, 3> wanted = {fuse_editor_->GetPanelValue(*fuses_low_),
                                           fuse_editor_->GetPanelValue(*fuses_high_),
                                           fuse_editor_->GetPanelValue(*fuses_extended_)};
    // A failed transfer ends the run with no value, unlike a mismatch further down, which gives
    // false and so the failure box.
    if (!SetSlowClock() || !WriteFuseBytes(wanted[0], wanted[1], wanted[2], true)) return std::nullopt;
    std::array<uint8_t, 3> read = {0, 0, 0};
    if (!ReadFuseBytes(read[0], read[1], read[2], true)) return std::nullopt;
    // Compares only the bytes the device has: with two fuse bytes, low and high are checked and
    // extended is not. The second bound keeps the index inside the array of three.
    for (size_t byte = 0; byte < static_cast<size_t>(fuse_bytes) && byte < wanted.size(); ++byte) {
      if (wanted[byte] != read[byte]) {
        Message("Fuse bits verification failed!", kMessageError);
        result = false;
        break;
      }
    }
  }
  if (result && !FileEdit(Memory::kFlash).text().trimmed().isEmpty()) result = WriteFlash();
  // With the automatic serial number on, the EEPROM step runs even without a file: a chip that
  // left the bench without its number must not be reported as written.
  const bool eeprom_named = !FileEdit(Memory::kEEPROM).text().trimmed().isEmpty();
  // Checking both conditions here skips the step when neither applies; WriteEEPROM would answer
  // with its "No file selected." warning and fail the whole run.
  if (result && (eeprom_named || IsChecked("CBSN"))) result = WriteEEPROM();
  // Reached even when no file is named, so Write all with empty edits still writes the lock byte.
  if (result) result = SetSlowClock() && WriteLockByte(fuse_editor_->GetPanelValue(*lock_panel_), true);
  return result;
}

}  // namespace flashet::gui
