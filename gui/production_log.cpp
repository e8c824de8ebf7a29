/*
 * Wraps a window operation in a production job and its record. RecordWindowOperation turns the
 * window's state into the record's words; RunWindowJob then opens the store, checks it, runs the
 * operation and finishes the job, whether the operation returns or throws. The store and the log
 * file are looked up in the settings anew for each job, so a changed setting counts from the next
 * operation.
 */
#include "gui/production_log.h"

#include <QWidget>
#include <exception>

#include "core/device_database.h"
#include "core/production/embedded_store.h"
#include "core/production/postgres/open_postgres_store.h"
#include "core/production/postgres/store_settings.h"
#include "core/production/postgres_store.h"
#include "core/production/record_copy_store.h"
#include "core/production/run_id.h"
#include "core/production_record.h"
#include "gui/dialogs.h"
#include "gui/reg_settings.h"
#include "platform/error.h"
#include "platform/registry.h"

namespace flashet::gui {
namespace {

// The record's words; the programmer is looked up and the files hashed only when the record is
// kept somewhere.
ProductionRecord WindowRecord(const WindowJobWords& words, bool kept) {
  ProductionRecord record;
  record.program = words.program;
  record.operations = ProductionOperationNames(words.operations);
  if (!kept) return record;
  record.programmer = ProgrammerForRecord();
  record.flash_file = words.flash_file;
  if (!words.flash_file.empty()) record.flash_sha256 = FileSha256OrEmpty(words.flash_file);
  record.eeprom_file = words.eeprom_file;
  if (!words.eeprom_file.empty()) record.eeprom_sha256 = FileSha256OrEmpty(words.eeprom_file);
  return record;
}

void ShowProblem(const FinishProblem& problem, Dialogs& dialogs, QWidget* parent) {
  if (problem) dialogs.ShowMessage(parent, MessageIcon::kError, QString::fromStdString(*problem));
}

}  // namespace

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

std::unique_ptr<ProductionStore> OpenWindowProductionStore() {
  const std::string log_file = ProductionLogFile();
  std::unique_ptr<PostgresStore> database = OpenConfiguredPostgresStore(std::nullopt, std::nullopt);
  // Without a database the embedded store takes the log file name, even an empty one; with a
  // database the name matters only if set, and RecordCopyStore then takes over the open database
  // store.
  if (!database) return std::make_unique<EmbeddedProductionStore>(log_file);
  if (log_file.empty()) return database;
  return std::make_unique<RecordCopyStore>(std::move(database), log_file);
}

bool WindowUsesDatabase() { return ConfiguredProductionStore(std::nullopt).has_value(); }

bool RunWindowJob(const WindowJobWords& words, const std::function<bool(ProductionJob&)>& operation,
                  Dialogs& dialogs, QWidget* parent) {
  // Declared before the job that is built on it, so it is destroyed after the job. An error from
  // opening or checking it leaves before the try block: no job exists yet and no box is shown
  // here.
  const std::unique_ptr<ProductionStore> store = OpenWindowProductionStore();
  // A line's database that does not answer refuses the operation before the chip is touched.
  store->CheckReachable();
  // A database or a log file is enough for the record to count as kept. The files are hashed here,
  // before the operation runs.
  ProductionJob job(*store, WindowRecord(words, WindowUsesDatabase() || !ProductionLogFile().empty()),
                    ProductionRun{.run_id = NewRunId(), .product = ProductName(std::nullopt),
                                  .station = StationName()});
  bool ok = false;
  try {
    ok = operation(job);
  } catch (const std::exception& error) {
    // Noted only after the operation has run, so the record gets the device that is current at its
    // end.
    job.NoteDevice(GetDeviceName(), "");
    ShowProblem(job.Finish(false, error.what()), dialogs, parent);
    // The bare throw passes on the same exception, type included, once the job is finished.
    throw;
  }
  job.NoteDevice(GetDeviceName(), "");
  ShowProblem(job.Finish(ok), dialogs, parent);
  return ok;
}

bool RecordWindowOperation(QWidget& window, const WindowState& state, Dialogs& dialogs,
                           WindowOperation operation, const std::function<bool(ProductionJob&)>& run) {
  // Trimmed first, so a name of blanks alone counts as no file in the tests below.
  const std::string flash = state.flash_file.trimmed().toStdString();
  const std::string eeprom = state.eeprom_file.trimmed().toStdString();
  const bool serial = state.serial.enabled;
  // Write flash counts as a flash write even with no file named; Write all does so only with one.
  const bool writes_flash = operation == WindowOperation::kWriteFlash ||
                            (operation == WindowOperation::kWriteAll && !flash.empty());
  // In Write all an enabled serial number is enough for an EEPROM write, so the record can list
  // one with no EEPROM file.
  const bool writes_eeprom = operation == WindowOperation::kWriteEEPROM ||
                             (operation == WindowOperation::kWriteAll && (!eeprom.empty() || serial));
  WindowJobWords words;
  words.program = "FlashetGUI";
  // In the order the window performs them: Write all begins with the fuses.
  std::vector<ProductionOperation>& operations = words.operations;
  if (operation == WindowOperation::kWriteAll) operations.push_back(ProductionOperation::kFuses);
  // Chip erase is listed whatever the erase box says; the box counts only along with a flash
  // write.
  if (operation == WindowOperation::kChipErase || (writes_flash && state.erase_flash)) {
    operations.push_back(ProductionOperation::kErase);
  }
  if (writes_flash) operations.push_back(ProductionOperation::kFlash);
  // Listed once even when both memories are verified. Write all with a flash file, erase and flash
  // verify on, no EEPROM file and no serial number gives fuses, erase, flash, verify, lock.
  if ((writes_flash && state.verify_flash) || (writes_eeprom && state.verify_eeprom)) {
    operations.push_back(ProductionOperation::kVerify);
  }
  if (writes_eeprom) operations.push_back(ProductionOperation::kEEPROM);
  if (operation == WindowOperation::kWriteAll) operations.push_back(ProductionOperation::kLock);
  // A file still named in the window but not written, as during Chip erase, stays out of the
  // record and is not hashed.
  if (writes_flash) words.flash_file = flash;
  if (writes_eeprom) words.eeprom_file = eeprom;
  return RunWindowJob(words, run, dialogs, &window);
}

}  // namespace flashet::gui
