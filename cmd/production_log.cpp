#include "cmd/production_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "cmd/options.h"
#include "core/production/production_operations.h"
#include "core/production/run_id.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"

namespace flashet::cmd {
namespace {

bool Has(CommandLine& line, std::string_view option) { return line.FindOption(option); }

std::optional<std::string> ValueOf(CommandLine& line, std::string_view option) {
  if (!line.FindOption(option)) return std::nullopt;
  return line.OptionValue();
}

// As the run decides it: a read option wins over the write option of the same memory.
std::optional<std::string> WrittenFile(CommandLine& line, std::string_view write,
                                       std::string_view read) {
  if (Has(line, read)) return std::nullopt;
  return ValueOf(line, write);
}

}  // namespace

ProductionRecord RecordTemplate(CommandLine& line) {
  ProductionRecord record;
  record.program = "FlashetCmd";
  record.programmer = ProgrammerForRecord();
  const std::optional<std::string> flash = WrittenFile(line, kOptionWriteFlash, kOptionReadFlash);
  const std::optional<std::string> eeprom =
      WrittenFile(line, kOptionWriteEEPROM, kOptionReadEEPROM);
  const bool verify = !Has(line, kOptionNoVerify) && (flash || eeprom);
  // In the order the run performs them.
  std::vector<ProductionOperation> operations;
  if (Has(line, kOptionErase) || Has(line, kOptionEraseAgain) ||
      (flash && !Has(line, kOptionNoEraseBeforeFlash))) {
    operations.push_back(ProductionOperation::kErase);
  }
  if (Has(line, kOptionReadFlash)) operations.push_back(ProductionOperation::kReadFlash);
  if (flash) operations.push_back(ProductionOperation::kFlash);
  if (verify) operations.push_back(ProductionOperation::kVerify);
  if (Has(line, kOptionReadEEPROM)) operations.push_back(ProductionOperation::kReadEEPROM);
  if (eeprom) operations.push_back(ProductionOperation::kEEPROM);
  if (Has(line, kOptionFuses)) operations.push_back(ProductionOperation::kFuses);
  if (Has(line, kOptionFuses) && Has(line, kOptionAllowLockout)) {
    operations.push_back(ProductionOperation::kLockout);
  }
  if (Has(line, kOptionLock)) operations.push_back(ProductionOperation::kLock);
  record.operations = ProductionOperationNames(operations);
  if (flash) {
    record.flash_file = *flash;
    record.flash_sha256 = FileSha256OrEmpty(*flash);
  }
  if (eeprom) {
    record.eeprom_file = *eeprom;
    record.eeprom_sha256 = FileSha256OrEmpty(*eeprom);
  }
  return record;
}

std::optional<std::string> ProductionLogOption(CommandLine& line) {
  if (!line.FindOption(kOptionLog)) return std::nullopt;
  const std::string file = line.OptionValue();
  const FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    throw Error("Production record could not be written to '" + file +
                "': " + std::strerror(errno) + ".");
  }
  return file;
}

RecordedRun RunRecorded(const std::function<int(ProductionJob&, ChipOutcome&)>& job,
                        ProductionStore& store, const ProductionRun& run_words,
                        const ProductionRecord& record_template, ChipOutcome& outcome) {
  int code = kExitStopped;
  std::string raised;
  FinishProblem problem;
  {
    ProductionRun run = run_words;
    run.run_id = NewRunId();
    ProductionJob production(store, record_template, std::move(run));
    try {
      code = job(production, outcome);
    } catch (const std::exception& error) {
      // Recorded first; raised again below, so the run still ends with its text.
      raised = error.what();
      code = kExitStopped;
    }
    production.NoteDevice(outcome.device, outcome.signature);
    outcome.serial_number = production.serial_number();
    problem = production.Finish(code == kExitSuccess, raised);
  }
  if (problem) {
    if (!raised.empty()) WriteErrorLine(raised);
    WriteErrorLine(*problem);
    return {code, true};
  }
  if (!raised.empty()) throw Error(raised);
  return {code, false};
}

int ExitCodeOf(const RecordedRun& run) {
  return run.code == kExitSuccess && run.record_lost ? kExitOperationFailed : run.code;
}

}  // namespace flashet::cmd
