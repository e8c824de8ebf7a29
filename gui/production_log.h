#pragma once
// The window's production record: one record (core/production_record.h) per Write flash,
// Write EEPROM, Write all and Chip erase when the text value "ProductionLog" under the window's
// settings key names a file. QuickWriteFlash of the library writes the same records.
//
// A RecordedOperation is made when the operation starts (it reads the setting, notes the files
// and their SHA-256, and keeps the first error the core reports while it lives) and is finished
// with the operation's outcome. A record that cannot be written shows an error box.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/message.h"
#include "core/production_record.h"
#include "gui/window_state.h"

class QWidget;

namespace flashet::gui {

class Dialogs;

// The settings value naming the record file.
inline constexpr const char* kProductionLogValue = "ProductionLog";

// The file "ProductionLog" names (HKEY_CURRENT_USER, the window's key); empty when unset, not a
// text, or the store cannot be read.
std::string ProductionLogFile();

class RecordedOperation {
 public:
  // `program` is "FlashetGUI" or "FlashetLib"; `operations` e.g. {"erase", "flash", "verify"}.
  // Nothing is recorded, and nothing is read or hashed, when no record file is set.
  RecordedOperation(std::string program, std::vector<std::string> operations);
  ~RecordedOperation();
  RecordedOperation(const RecordedOperation&) = delete;
  RecordedOperation& operator=(const RecordedOperation&) = delete;

  // A file the operation writes, with its SHA-256 taken now (empty when it cannot be read: its
  // load will fail and say so).
  void SetFlashFile(const std::string& file_name);
  void SetEEPROMFile(const std::string& file_name);
  void SetSerialNumber(uint32_t value);

  // Writes the record with the outcome (the first error the core reported, else `failure`, is
  // its message when not ok). False, after an error box over `parent`, when it could not be
  // written. Does nothing when no record file is set or the record was written already.
  bool Finish(bool ok, Dialogs& dialogs, QWidget* parent, const std::string& failure = "");

  // Runs `operation`, which gives the operation's result, and finishes the record with it; an
  // error raised by the operation is recorded with its text and raised again.
  bool Run(const std::function<bool()>& operation, Dialogs& dialogs, QWidget* parent);

 private:
  static void Forward(void* context, const char* text, int kind, int line_end);

  std::string file_;
  ProductionRecord record_;
  RecordClock clock_;
  MessageSink previous_;
  std::optional<ScopedMessageSink> watch_;
  std::string first_error_;
  bool finished_ = false;
};

// The window's recorded operations.
enum class WindowOperation { kWriteFlash, kWriteEEPROM, kWriteAll, kChipErase };

// Runs one of the window's operations under a RecordedOperation of "FlashetGUI", taking the
// files, check boxes and serial-number setting from `state` as the operation starts (`window`
// is the parent of a box). Gives the operation's result; an error it raises is recorded and
// raised again.
bool RecordWindowOperation(QWidget& window, const WindowState& state, Dialogs& dialogs,
                           WindowOperation operation, const std::function<bool()>& run);

}  // namespace flashet::gui
