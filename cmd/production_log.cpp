#include "cmd/production_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "cmd/options.h"
#include "core/message.h"
#include "platform/error.h"

namespace flashet::cmd {
namespace {

// The console, and the first error text of the job.
struct FirstErrorSink {
  std::string first_error;

  static void Proc(void* context, const char* text, int kind, int line_end) {
    auto* sink = static_cast<FirstErrorSink*>(context);
    if (kind == kMessageError && sink->first_error.empty()) sink->first_error = text;
    ConsoleMessageProc(text, kind, line_end);
  }
};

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
  std::vector<std::string>& operations = record.operations;
  if (Has(line, kOptionErase) || Has(line, kOptionEraseAgain) ||
      (flash && !Has(line, kOptionNoEraseBeforeFlash))) {
    operations.push_back("erase");
  }
  if (Has(line, kOptionReadFlash)) operations.push_back("read-flash");
  if (flash) operations.push_back("flash");
  if (verify) operations.push_back("verify");
  if (Has(line, kOptionReadEEPROM)) operations.push_back("read-eeprom");
  if (eeprom) operations.push_back("eeprom");
  if (Has(line, kOptionFuses)) operations.push_back("fuses");
  if (Has(line, kOptionFuses) && Has(line, kOptionAllowLockout)) operations.push_back("lockout");
  if (Has(line, kOptionLock)) operations.push_back("lock");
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
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    throw Error("Production record could not be written to '" + file +
                "': " + std::strerror(errno) + ".");
  }
  ::close(fd);
  return file;
}

RecordedRun RunRecorded(const std::function<int(ChipOutcome&)>& job,
                        const std::optional<std::string>& log_file,
                        const ProductionRecord& record_template, ChipOutcome& outcome) {
  const RecordClock clock;
  ProductionRecord record = record_template;
  record.time = std::chrono::system_clock::now();
  FirstErrorSink sink;
  int code = kExitStopped;
  std::string raised;
  {
    const ScopedMessageSink scoped({&FirstErrorSink::Proc, &sink});
    try {
      code = job(outcome);
    } catch (const std::exception& error) {
      if (!log_file) throw;
      raised = error.what();
      code = kExitStopped;
    }
  }
  if (log_file) {
    record.device = outcome.device;
    record.signature = outcome.signature;
    record.serial_number = outcome.serial_number;
    record.serial_digits = outcome.serial_digits;
    record.ok = code == kExitSuccess;
    record.message = !sink.first_error.empty() ? sink.first_error : raised;
    if (!record.ok && record.message.empty()) record.message = "The run failed.";
    if (record.ok) record.message.clear();
    record.seconds = clock.Seconds();
    try {
      AppendProductionRecord(*log_file, record);
    } catch (const Error& error) {
      if (!raised.empty()) WriteErrorLine(raised);
      WriteErrorLine(error.what());
      return {code, true};
    }
  }
  if (!raised.empty()) throw Error(raised);
  return {code, false};
}

int ExitCodeOf(const RecordedRun& run) {
  return run.code == kExitSuccess && run.record_lost ? kExitOperationFailed : run.code;
}

}  // namespace flashet::cmd
