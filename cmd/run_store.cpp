/*
 * Chooses the run's store: the configured database when OpenConfiguredPostgresStore returns one,
 * else the embedded store on the log file. The database is checked before it is handed over, so a
 * throw there leaves the caller without a half-built RunStore.
 */
#include "cmd/run_store.h"

#include <utility>

#include "cmd/options.h"
#include "core/production/embedded_store.h"
#include "core/production/postgres/open_postgres_store.h"
#include "core/production/postgres_store.h"
#include "core/production/postgres/store_settings.h"
#include "core/production/record_copy_store.h"

namespace flashet::cmd {
namespace {

std::optional<std::string> ValueOf(CommandLine& line, std::string_view option) {
  if (!line.FindOption(option)) return std::nullopt;
  return line.OptionValue();
}

}  // namespace

RunStore OpenRunStore(CommandLine& line, const std::optional<std::string>& log_file) {
  const std::optional<std::string> product = ValueOf(line, kOptionProduct);
  RunStore opened;
  std::unique_ptr<PostgresStore> database = OpenConfiguredPostgresStore(ValueOf(line, kOptionStore), product);
  if (!database) {
    opened.store = std::make_unique<EmbeddedProductionStore>(log_file.value_or(""));
    // Without a log file the embedded store gets an empty path and the run's words count as not
    // kept.
    opened.keeps_records = log_file.has_value();
    return opened;
  }
  // Must precede the moves below, which leave `database` null.
  database->CheckReachable();
  opened.run_words.product = ProductName(product);
  opened.run_words.station = StationName();
  opened.keeps_records = true;
  if (log_file) {
    opened.store = std::make_unique<RecordCopyStore>(std::move(database), *log_file);
  } else {
    opened.store = std::move(database);
  }
  return opened;
}

}  // namespace flashet::cmd
