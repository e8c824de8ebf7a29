#include "gui/production_log.h"

#include <QWidget>
#include <exception>

#include "core/device_database.h"
#include "gui/dialogs.h"
#include "gui/reg_settings.h"
#include "gui/serial_number.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace flashet::gui {

std::string ProductionLogFile() {
  try {
    const std::optional<RegistryKey> key =
        RegistryKey::Open(RegistryRoot::kCurrentUser, kWindowSettingsKey);
    if (!key) return "";
    return key->ReadString(kProductionLogValue).value_or("");
  } catch (const Error&) {
    return "";
  }
}

RecordedOperation::RecordedOperation(std::string program, std::vector<std::string> operations)
    : file_(ProductionLogFile()) {
  if (file_.empty()) return;
  record_.program = std::move(program);
  record_.operations = std::move(operations);
  record_.programmer = ProgrammerForRecord();
  // Every message still reaches the window's log; the first error is kept for the record.
  previous_ = GetMessageSink();
  watch_.emplace(MessageSink{&RecordedOperation::Forward, this});
}

RecordedOperation::~RecordedOperation() = default;

void RecordedOperation::Forward(void* context, const char* text, int kind, int line_end) {
  auto* self = static_cast<RecordedOperation*>(context);
  if (kind == kMessageError && self->first_error_.empty()) self->first_error_ = text;
  if (self->previous_.proc != nullptr) self->previous_.proc(self->previous_.context, text, kind, line_end);
}

void RecordedOperation::SetFlashFile(const std::string& file_name) {
  if (file_.empty()) return;
  record_.flash_file = file_name;
  record_.flash_sha256 = FileSha256OrEmpty(file_name);
}

void RecordedOperation::SetEEPROMFile(const std::string& file_name) {
  if (file_.empty()) return;
  record_.eeprom_file = file_name;
  record_.eeprom_sha256 = FileSha256OrEmpty(file_name);
}

void RecordedOperation::SetSerialNumber(uint32_t value) { record_.serial_number = value; }

bool RecordedOperation::Finish(bool ok, Dialogs& dialogs, QWidget* parent,
                               const std::string& failure) {
  if (file_.empty() || finished_) return true;
  finished_ = true;
  watch_.reset();
  record_.device = GetDeviceName();
  record_.ok = ok;
  if (!ok) {
    record_.message = !first_error_.empty() ? first_error_ : failure;
    if (record_.message.empty()) record_.message = "The operation failed.";
  }
  record_.seconds = clock_.Seconds();
  try {
    AppendProductionRecord(file_, record_);
  } catch (const Error& error) {
    dialogs.ShowMessage(parent, MessageIcon::kError, QString::fromUtf8(error.what()));
    return false;
  }
  return true;
}

bool RecordedOperation::Run(const std::function<bool()>& operation, Dialogs& dialogs,
                            QWidget* parent) {
  bool ok = false;
  try {
    ok = operation();
  } catch (const std::exception& error) {
    Finish(false, dialogs, parent, error.what());
    throw;
  }
  Finish(ok, dialogs, parent);
  return ok;
}

bool RecordWindowOperation(QWidget& window, const WindowState& state, Dialogs& dialogs,
                           WindowOperation operation, const std::function<bool()>& run) {
  const std::string flash = state.flash_file.trimmed().toStdString();
  const std::string eeprom = state.eeprom_file.trimmed().toStdString();
  const bool serial = state.serial.enabled;
  const bool writes_flash = operation == WindowOperation::kWriteFlash ||
                            (operation == WindowOperation::kWriteAll && !flash.empty());
  const bool writes_eeprom = operation == WindowOperation::kWriteEEPROM ||
                             (operation == WindowOperation::kWriteAll && (!eeprom.empty() || serial));
  std::vector<std::string> operations;
  if (operation == WindowOperation::kWriteAll) operations.push_back("fuses");
  if (operation == WindowOperation::kChipErase ||
      (writes_flash && state.erase_flash)) {
    operations.push_back("erase");
  }
  if (writes_flash) operations.push_back("flash");
  if ((writes_flash && state.verify_flash) || (writes_eeprom && state.verify_eeprom)) {
    operations.push_back("verify");
  }
  if (writes_eeprom) operations.push_back("eeprom");
  if (operation == WindowOperation::kWriteAll) operations.push_back("lock");

  RecordedOperation record("FlashetGUI", operations);
  if (writes_flash) record.SetFlashFile(flash);
  if (writes_eeprom && !eeprom.empty()) record.SetEEPROMFile(eeprom);
  // The number stamped is the one the store held when the write claimed it: the stored number
  // moves on the moment a write takes it.
  const int32_t next_before = ReadIntSetting(kNextSerialNumberSetting, 0);
  return record.Run(
      [&] {
        const bool ok = run();
        if (writes_eeprom && serial && ReadIntSetting(kNextSerialNumberSetting, 0) != next_before) {
          record.SetSerialNumber(static_cast<uint32_t>(next_before));
        }
        return ok;
      },
      dialogs, &window);
}

}  // namespace flashet::gui
