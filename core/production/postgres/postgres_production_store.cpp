/*
 * Claims serial numbers from a product's counter in PostgreSQL and records how each run ended,
 * keeping outcomes in a spool file while the database cannot take them. Public calls that need the
 * database fix one deadline and run their statements through OnSession, which opens the shared
 * session when needed, drops a broken one and may retry. A PgFailure becomes a line for the user
 * through FailureLine, except in NextUnused, which gives nothing. A Finish that reaches the
 * database also replays the spool, so kept outcomes follow once the connection is back.
 */
#include "core/production/postgres/postgres_production_store.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>
#include <utility>

#include "core/production_record_text.h"
#include "platform/hex_text.h"
#include "core/production/postgres/connection_string.h"
#include "core/production/postgres/csv_fields.h"
#include "core/production/postgres/schema_sql.h"
#include "core/production/postgres/spool_file.h"
#include "core/production/postgres/store_statements.h"
#include "platform/error.h"

namespace flashet::pg {
namespace {

// Every call to the database ends within this time, retries after a broken connection (a
// server restarting) included: a station waits no longer than this before it refuses a run.
constexpr std::chrono::seconds kCallTime{6};
// The pause before a new connection is tried after one broke.
constexpr std::chrono::milliseconds kRetryPause{200};
// SQLSTATEs the claim explains in its own words.
constexpr const char* kUndefinedTable = "42P01";
constexpr const char* kLockNotAvailable = "55P03";

// Taken once at the start of a call and handed down, so connecting, statements and retries share
// the same six seconds instead of each getting their own.
Deadline CallDeadline() { return std::chrono::steady_clock::now() + kCallTime; }

// The width in which numbers are shown and claimed: a limit of 65535 (FFFF) still fits 4 digits,
// 65536 needs 8.
int DigitsFor(uint32_t limit) { return limit <= 0xFFFF ? 4 : 8; }

// The parameters of kFinish; a run without a number has an empty serial-number field, which
// goes to the database as NULL (the spool keeps texts only).
std::vector<std::string> FinishFields(const ProductionRun& run, const ProductionRecord& record) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.6f", record.seconds);
  return {run.run_id,
          run.product,
          run.station,
          record.serial_number ? std::to_string(*record.serial_number) : "",
          std::to_string(record.serial_digits),
          record.ok ? "ok" : "failed",
          RecordTimeText(record.time),
          record.program,
          record.programmer,
          record.device,
          record.signature,
          JoinedOperations(record.operations),
          record.flash_file,
          record.flash_sha256,
          record.eeprom_file,
          record.eeprom_sha256,
          record.message,
          seconds};
}

// Index 3 is the serial number in the order FinishFields builds. Changing that order means
// changing this index, the statement's parameters and the reading of lines already spooled.
std::vector<Parameter> FinishParameters(const std::vector<std::string>& fields) {
  std::vector<Parameter> parameters(fields.begin(), fields.end());
  if (fields[3].empty()) parameters[3] = std::nullopt;
  return parameters;
}

// 64 bits wide, because once FFFFFFFF is issued the next number is 4294967296, which 32 bits
// cannot hold. A next above last means the counter is used up.
struct Counter {
  uint64_t next = 0;
  uint64_t last = 0;
};

// Nothing means that the product has no counter row, which is different from a counter with no
// numbers left.
std::optional<Counter> ReadCounter(Session& session, const std::string& product,
                                   Deadline deadline) {
  const Result result = session.Execute(kCounter, {product}, deadline);
  if (PQntuples(result.get()) == 0) return std::nullopt;
  return Counter{std::stoull(PQgetvalue(result.get(), 0, 0)),
                 std::stoull(PQgetvalue(result.get(), 0, 1))};
}

}  // namespace

// The string is checked before anything else uses it, so a store never exists with an unreadable
// string or one carrying a password. The first OnSession call makes the connection.
PostgresProductionStore::PostgresProductionStore(std::string conninfo, std::string product,
                                                 std::string spool_file)
    : conninfo_(std::move(conninfo)),
      product_(std::move(product)),
      spool_file_(std::move(spool_file)) {
  CheckConnectionString(conninfo_);
  database_ = DescribeConnection(conninfo_);
}

std::string PostgresProductionStore::Describe() const {
  return database_ + ", product " + product_;
}

// Runs work on the shared session and gives back its result. With kAfterBrokenConnection, work may
// run more than once, and an earlier attempt may have reached the server before its reply was
// lost, so pass that only for work that can be repeated.
template <typename Work>
auto PostgresProductionStore::OnSession(Deadline deadline, Retry retry, Work&& work) {
  for (;;) {
    try {
      if (session_ && session_->Broken()) session_.reset();
      if (!session_) session_ = std::make_unique<Session>(conninfo_, deadline);
      return work(*session_);
    } catch (const PgFailure& failure) {
      // A refusal is an answer from the server over a working connection, so the session stays for
      // the next call. After the other kinds its state is unknown, and the next attempt must
      // connect anew.
      if (failure.kind() != PgFailure::Kind::kRefused) session_.reset();
      // A retry needs time left after the pause: a break 5.7 seconds into the call is tried again
      // at 5.9, one at 5.9 is thrown. A timeout is not retried, since the deadline has already
      // passed.
      const bool again = retry == Retry::kAfterBrokenConnection &&
                         failure.kind() == PgFailure::Kind::kUnreachable &&
                         std::chrono::steady_clock::now() + kRetryPause < deadline;
      if (!again) throw;
      std::this_thread::sleep_for(kRetryPause);
    }
  }
}

std::string PostgresProductionStore::FailureLine(const PgFailure& failure) const {
  const std::string where = "The production database (" + database_ + ")";
  switch (failure.kind()) {
    case PgFailure::Kind::kTimedOut:
      return where + " did not answer within " + std::to_string(kCallTime.count()) + " seconds.";
    case PgFailure::Kind::kUnreachable:
      return where + " cannot be reached: " + failure.what() + ".";
    case PgFailure::Kind::kRefused:
      // The two SQLSTATEs handled here get a text that tells the user what to do or what became of
      // the number; other refusals pass on the server's own message.
      if (failure.sqlstate() == kUndefinedTable) {
        return where + " holds no Flashet tables: create them with FlashetCmd --store CONNINFO " +
               "--product " + product_ + " --store-init FIRST.";
      }
      if (failure.sqlstate() == kLockNotAvailable) {
        return where + " kept the counter of product " + product_ +
               " locked too long; no number was claimed.";
      }
      return where + " refused: " + failure.what() + ".";
  }
  // The switch covers every kind; this return serves only a value outside the enumeration.
  return where + " failed.";
}

std::optional<uint32_t> PostgresProductionStore::NextUnused() {
  const Deadline deadline = CallDeadline();
  try {
    const std::optional<Counter> counter =
        OnSession(deadline, Retry::kNever,
                  [&](Session& session) { return ReadCounter(session, product_, deadline); });
    // With last at 100, a next of 101 means that all were issued. The check also keeps the cast
    // below within 32 bits as long as last is.
    if (!counter || counter->next > counter->last) return std::nullopt;
    return static_cast<uint32_t>(counter->next);
  } catch (const PgFailure&) {
    // For display only: the claim that follows says why the database cannot be used.
    return std::nullopt;
  }
}

// Only a failure to query counts here. A product without a counter passes, because the result is
// not looked at, and is refused later by Claim.
void PostgresProductionStore::CheckReachable() {
  const Deadline deadline = CallDeadline();
  try {
    OnSession(deadline, Retry::kAfterBrokenConnection,
              [&](Session& session) { return ReadCounter(session, product_, deadline); });
  } catch (const PgFailure& failure) {
    throw Error(FailureLine(failure));
  }
}

uint32_t PostgresProductionStore::Claim(const ProductionRun& run,
                                        std::optional<uint32_t> requested, uint32_t limit) {
  const Deadline deadline = CallDeadline();
  // Built once outside the work, so a retry sends the same run_id and the same request as the
  // attempt whose reply was lost.
  const std::vector<Parameter> parameters = {
      run.run_id,
      run.product,
      run.station,
      requested ? Parameter(std::to_string(*requested)) : std::nullopt,
      std::to_string(limit),
      std::to_string(DigitsFor(limit))};
  try {
    const std::optional<uint32_t> claimed =
        OnSession(deadline, Retry::kAfterBrokenConnection,
                  [&](Session& session) -> std::optional<uint32_t> {
                    const Result result = session.Execute(kClaim, parameters, deadline);
                    // No row is how the statement says that it claimed nothing. It is not a
                    // PgFailure, so it is neither retried nor explained here; RefuseClaim finds
                    // the reason.
                    if (PQntuples(result.get()) == 0) return std::nullopt;
                    return static_cast<uint32_t>(std::stoull(PQgetvalue(result.get(), 0, 0)));
                  });
    if (claimed) return *claimed;
    // Ends in a throw on every path, which is why no return follows. Its Error is not a PgFailure
    // and so passes the handler below unchanged.
    RefuseClaim(run, requested, limit, deadline);
  } catch (const PgFailure& failure) {
    throw Error(FailureLine(failure));
  }
}

// Reads the counter again to explain a claim that gave no row, within what is left of the claim's
// deadline. The order of the tests matters: a missing counter first, since the others need its
// values, then a number already passed, then one beyond the end.
void PostgresProductionStore::RefuseClaim(const ProductionRun& run,
                                          std::optional<uint32_t> requested, uint32_t limit,
                                          Deadline deadline) {
  const std::optional<Counter> counter = OnSession(
      deadline, Retry::kAfterBrokenConnection,
      [&](Session& session) { return ReadCounter(session, run.product, deadline); });
  const int digits = DigitsFor(limit);
  if (!counter) {
    throw Error("Product " + run.product + " has no serial-number counter in " + database_ +
                ": create it with FlashetCmd --store CONNINFO --product " + run.product +
                " --store-init FIRST.");
  }
  // The end that applies is the lower of the two: a counter running to FFFFFFFF with a limit of
  // FFFF ends at FFFF for this run.
  const uint64_t last = std::min<uint64_t>(counter->last, limit);
  if (requested && *requested < counter->next) {
    std::string line = "Serial number " + HexText(static_cast<int64_t>(*requested), digits) +
                       " is at or below one already issued by " + database_ + ", product " +
                       run.product + "; ";
    // With next at 0100 and last at 01FF, a request for 00FF is told that 0100 is next. With next
    // at 0200 there is none to offer.
    line += counter->next <= last ? "the next unused number is " + HexText(static_cast<int64_t>(counter->next), digits) + "."
                                  : "no unused number is left.";
    throw Error(line);
  }
  if (requested && *requested > last) {
    throw Error("Serial number " + HexText(static_cast<int64_t>(*requested), digits) + " is past the last one of product " +
                run.product + " in " + database_ + " (" + HexText(static_cast<int64_t>(last), digits) + ").");
  }
  throw Error("The serial numbers of product " + run.product + " in " + database_ +
              " are used up: the last one, " + HexText(static_cast<int64_t>(last), digits) + ", was issued.");
}

FinishProblem PostgresProductionStore::Finish(const ProductionRun& run,
                                              const ProductionRecord& record) {
  // Built before the attempt, so the database and the spool get the same texts, and a replay later
  // sends exactly what failed now.
  const std::vector<std::string> fields = FinishFields(run, record);
  const Deadline deadline = CallDeadline();
  try {
    OnSession(deadline, Retry::kAfterBrokenConnection, [&](Session& session) {
      session.Execute(kFinish, FinishParameters(fields), deadline);
      return true;
    });
  } catch (const PgFailure& failure) {
    const std::string what =
        record.serial_number ? "serial number " + HexText(static_cast<int64_t>(*record.serial_number), record.serial_digits)
                             : "this run";
    // The connection string goes first, so that ReplaySpool can tell this store's lines from those
    // of other databases sharing the file. The product needs no such mark, being one of the
    // fields.
    std::vector<std::string> line = {conninfo_};
    line.insert(line.end(), fields.begin(), fields.end());
    try {
      AppendSpoolLine(spool_file_, line);
    } catch (const Error& error) {
      // Neither place took the outcome, so the user gets both reasons: why the database failed and
      // why the spool could not be written.
      return FailureLine(failure) + " The outcome of " + what + " is lost: " + error.what();
    }
    return FailureLine(failure) + " The outcome of " + what + " was kept in '" + spool_file_ +
           "'; the next run or FlashetCmd --store-flush sends it.";
  }
  // The database answers again: outcomes an earlier run kept go now. What cannot go stays in
  // the spool for the next run or --store-flush, which report it.
  try {
    // Reached only after this run's own outcome was stored. The replay works under a new deadline,
    // not the remainder of this one.
    ReplaySpool();
  } catch (const Error& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

bool PostgresProductionStore::CreateCounter(uint32_t first, uint32_t last) {
  const Deadline deadline = CallDeadline();
  try {
    // Never retried: a creation whose reply was lost would read as "already there" again.
    return OnSession(deadline, Retry::kNever, [&](Session& session) {
      // The tables must exist before the counter's row can be added. The script runs each time, on
      // a database already set up too.
      session.ExecuteScript(kSchemaSql, deadline);
      const Result result = session.Execute(
          kCreateCounter, {product_, std::to_string(first), std::to_string(last)}, deadline);
      // One row back means that this call created the counter; anything else gives false.
      return PQntuples(result.get()) == 1;
    });
  } catch (const PgFailure& failure) {
    throw Error(FailureLine(failure));
  }
}

std::string PostgresProductionStore::RecordLines(bool every_product) {
  const Deadline deadline = CallDeadline();
  try {
    return OnSession(deadline, Retry::kAfterBrokenConnection, [&](Session& session) {
      const Result result = session.Execute(
          kRecords, {every_product ? std::nullopt : Parameter(product_)}, deadline);
      std::string lines;
      const int columns = PQnfields(result.get());
      for (int row = 0; row < PQntuples(result.get()); ++row) {
        std::vector<std::string> fields;
        for (int column = 0; column < columns; ++column) {
          // libpq gives an empty string for an SQL NULL, so a run without a serial number shows an
          // empty field.
          fields.emplace_back(PQgetvalue(result.get(), row, column));
        }
        lines += CsvLine(fields);
      }
      return lines;
    });
  } catch (const PgFailure& failure) {
    throw Error(FailureLine(failure));
  }
}

// Sends the spooled outcomes of this connection string again, under one deadline for the whole
// file. The callback answers whether a line stays: true keeps it, false removes it once the
// database has taken it.
SpoolReplay PostgresProductionStore::ReplaySpool() {
  SpoolReplay replay;
  const Deadline deadline = CallDeadline();
  RewriteSpool(spool_file_, [&](const std::vector<std::string>& line) {
    // Lines for another connection string, or with another number of fields, stay in the file and
    // are not counted as remaining.
    const bool ours = line.size() == 1 + kFinishParameters && line[0] == conninfo_;
    if (!ours) return true;
    // After the first failure the rest are kept untried, so a dead database is not asked again for
    // each line. If the second of three fails, replayed is 1 and remaining is 2.
    if (!replay.problem.empty()) {
      ++replay.remaining;
      return true;
    }
    try {
      // Without the leading connection string the fields are back in FinishFields order, as
      // FinishParameters needs.
      const std::vector<std::string> fields(line.begin() + 1, line.end());
      OnSession(deadline, Retry::kAfterBrokenConnection, [&](Session& session) {
        session.Execute(kFinish, FinishParameters(fields), deadline);
        return true;
      });
      ++replay.replayed;
      return false;
    } catch (const PgFailure& failure) {
      replay.problem = FailureLine(failure);
      ++replay.remaining;
      return true;
    }
  });
  return replay;
}

}  // namespace flashet::pg
