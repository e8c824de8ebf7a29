#pragma once
// Where a production line's serial numbers are claimed and its records kept. Two stores answer
// to this contract: the embedded one (the account's counter, setting 62 of the settings store,
// whose records are the CSV file of --log / ProductionLog) and a PostgreSQL database shared by
// every station of a line.
//
// A run asks in this order: Claim once every check that can refuse it has passed and before the
// first byte carrying the number is written; then Finish with the outcome, whatever it was.
// A number is never issued twice by one store, and every number Claim gave out is accounted for
// by a Finish (or, when the station died, stays visibly claimed).
#include <cstdint>
#include <optional>
#include <string>

#include "core/production_record.h"

namespace flashet {

// One run (one chip) as the store knows it: a fresh random id per run, so a claim retried after
// a lost reply gives back the number already claimed instead of a second one.
struct ProductionRun {
  std::string run_id;
  std::string product = "default";
  std::string station;
};

// What a Finish could not do: empty when the record reached the store; otherwise the one line
// the user reads (the outcome was kept elsewhere, a spool file say, or was lost).
using FinishProblem = std::optional<std::string>;

class ProductionStore {
 public:
  virtual ~ProductionStore() = default;

  // Where numbers come from, in a few words the window's serial-number panel and the messages
  // show (e.g. "this account's counter", "database flashet on line-db, product board-a").
  virtual std::string Describe() const = 0;

  // The next number Claim would give without `requested`; nothing when the store holds none yet
  // (a fresh account) or cannot be read. For display only: it may be stale by the time of a claim.
  virtual std::optional<uint32_t> NextUnused() = 0;

  // Claims a number for `run`: `requested` itself when given, else the next unused one; and
  // never above `limit` (the largest value the serial number's width holds, or the store's own
  // last value when lower). Throws flashet::Error with the line the user reads when the number
  // is at or below one already issued (naming the next unused number), past the limit, or the
  // store cannot be reached in time; the chip must not be touched then.
  virtual uint32_t Claim(const ProductionRun& run, std::optional<uint32_t> requested,
                         uint32_t limit) = 0;

  // Throws flashet::Error with the line the user reads when the store cannot be used right now
  // (a database that does not answer in time). A run that claims no number asks this before the
  // chip is touched, so that its record is not the first thing to find the store gone.
  virtual void CheckReachable() = 0;

  // Records the run's outcome (the record carries the claimed number, or none when the run
  // claimed nothing). Never throws for an unreachable store once the chip was programmed.
  virtual FinishProblem Finish(const ProductionRun& run, const ProductionRecord& record) = 0;
};

}  // namespace flashet
