#pragma once
// The window's side of the production job (core/production/production_job.h): Write flash,
// Write EEPROM, Write all and Chip erase each run as one job, which claims the serial number of
// an EEPROM write and keeps one record per operation; QuickWriteFlash of the library runs the
// same. The window's store is the account's counter, with the records appended to the file the
// text value "ProductionLog" under the window's settings key names (none when unset). A record
// that cannot be kept shows an error box.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/production/production_job.h"
#include "core/production/production_operations.h"
#include "core/production/production_store.h"
#include "gui/window_state.h"

class QWidget;

namespace flashet::gui {

class Dialogs;

// The settings value naming the record file.
inline constexpr const char* kProductionLogValue = "ProductionLog";

// The file "ProductionLog" names (HKEY_CURRENT_USER, the window's key); empty when unset, not a
// text, or the store cannot be read.
std::string ProductionLogFile();

// The store the window's numbers and records come from, as the settings name it now.
std::unique_ptr<ProductionStore> OpenWindowProductionStore();
// Whether the settings name a line's database as that store (else it is this account's counter).
bool WindowUsesDatabase();

// What an operation of `program` ("FlashetGUI" or "FlashetLib") does, for its record. The
// files are named only when written; empty names none.
struct WindowJobWords {
  std::string program;
  std::vector<ProductionOperation> operations;
  std::string flash_file;
  std::string eeprom_file;
};

// Runs `operation` as one production job of the window's store: gives its result, and finishes
// the record with it (the current device, the number claimed, the first error the core
// reported). A record that cannot be kept shows an error box over `parent`. An error the
// operation raises is recorded with its text and raised again.
bool RunWindowJob(const WindowJobWords& words, const std::function<bool(ProductionJob&)>& operation,
                  Dialogs& dialogs, QWidget* parent);

// The window's recorded operations.
enum class WindowOperation { kWriteFlash, kWriteEEPROM, kWriteAll, kChipErase };

// Runs one of the window's operations as a job of "FlashetGUI", taking the files, check boxes
// and serial-number setting from `state` as the operation starts (`window` is the parent of a
// box).
bool RecordWindowOperation(QWidget& window, const WindowState& state, Dialogs& dialogs,
                           WindowOperation operation, const std::function<bool(ProductionJob&)>& run);

}  // namespace flashet::gui
