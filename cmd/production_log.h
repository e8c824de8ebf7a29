#pragma once
// `FlashetCmd --log FILE`: one production record (core/production_record.h) per run, or per
// chip with --each-chip. The file is checked before the chip is touched (opened for appending,
// created when missing), so a bench never programs chips it cannot account for. A record that
// cannot be written is reported on standard error and the run does not end with 0.
#include <functional>
#include <optional>
#include <string>

#include "cmd/command_line.h"
#include "cmd/options.h"
#include "core/chip.h"
#include "core/production_record.h"

namespace flashet::cmd {


// What one chip's job found out, for its record and its summary line.
struct ChipOutcome {
  std::string device;     // empty when no device became current
  std::string signature;  // 6 hex digits when the signature was read
  std::optional<uint32_t> serial_number;  // the number placed into a memory that was written
  int serial_digits = 8;
};

// The words of the run that every record of it shares: program, programmer, operations, the
// files and their SHA-256 (read when this is built, the images having just been loaded).
ProductionRecord RecordTemplate(CommandLine& line);

// The "--log" file, checked that a record can be appended; nothing without the option. Throws
// the record's error when the file cannot be opened for appending.
std::optional<std::string> ProductionLogOption(CommandLine& line);

struct RecordedRun {
  int code = 1;              // the job's exit code
  bool record_lost = false;  // the record could not be written (said on standard error)
};

// Runs `job` with the console as MessageProc, keeping the first error the run reports (a core
// error message, or the text of an error raised, which is then raised again after the record
// was written). Appends one record when `log_file` is given.
RecordedRun RunRecorded(const std::function<int(ChipOutcome&)>& job,
                        const std::optional<std::string>& log_file,
                        const ProductionRecord& record_template, ChipOutcome& outcome);

// The exit code of a single run: the job's, but never 0 when its record was lost.
int ExitCodeOf(const RecordedRun& run);

}  // namespace flashet::cmd
