#pragma once
// FlashetCmd's side of the production job (core/production/production_job.h): the record's
// words from the command line, the "--log" file, and one job per run (or per chip with
// --each-chip). The file is checked before the chip is touched (opened for appending, created
// when missing), so a bench never programs chips it cannot account for. A record that cannot be
// kept is reported on standard error and the run does not end with 0.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "cmd/command_line.h"
#include "core/production/production_job.h"
#include "core/production_record.h"

namespace flashet::cmd {

// What one chip's job found out, for its record and its summary line.
struct ChipOutcome {
  std::string device;     // empty when no device became current
  std::string signature;  // 6 hex digits when the signature was read
  std::optional<uint32_t> serial_number;  // the number the store gave this chip
  int serial_digits = 8;
  bool claim_refused = false;  // the store refused a number: the chip was left alone
};

// The words of the run that every record of it shares: program, programmer, operations, the
// files and their SHA-256 (read when this is built, the images having just been loaded).
ProductionRecord RecordTemplate(CommandLine& line);

// The "--log" file, checked that a record can be appended; nothing without the option. Throws
// the record's error when the file cannot be opened for appending.
std::optional<std::string> ProductionLogOption(CommandLine& line);

struct RecordedRun {
  int code = 1;              // the job's exit code
  bool record_lost = false;  // the store could not keep the record (said on standard error)
};

// Runs `job` under a ProductionJob of `store`, with the console as MessageProc, and finishes it
// with the outcome: the first error the run reported (a core error message, or the text of an
// error raised, which is then raised again after the record was kept). The run is named to the
// store as `run_words` says (product, station) under a fresh run id.
RecordedRun RunRecorded(const std::function<int(ProductionJob&, ChipOutcome&)>& job,
                        ProductionStore& store, const ProductionRun& run_words,
                        const ProductionRecord& record_template, ChipOutcome& outcome);

// The exit code of a single run: the job's, but never 0 when its record was lost.
int ExitCodeOf(const RecordedRun& run);

}  // namespace flashet::cmd
