#pragma once
// The production store a FlashetCmd run claims its numbers from and keeps its records in: the
// line's database when --store, FLASHET_STORE or the ProductionStore setting names one (each
// record also appended to the --log file when given), else the account's counter and the --log
// file. A named database that does not answer is refused here, before any chip is touched.
#include <memory>
#include <optional>
#include <string>

#include "cmd/command_line.h"
#include "core/production/production_store.h"

namespace flashet::cmd {

struct RunStore {
  std::unique_ptr<ProductionStore> store;
  ProductionRun run_words;     // product and station; each run gets its own id
  bool keeps_records = false;  // the run's words (files, SHA-256) are worth reading
};

// Throws flashet::Error with the one line the user reads when the named store cannot be used.
RunStore OpenRunStore(CommandLine& line, const std::optional<std::string>& log_file);

}  // namespace flashet::cmd
