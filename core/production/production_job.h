#pragma once
// One production run, one chip, as every front end does it: the chip's number claimed from a
// ProductionStore once nothing can refuse the run any more, stamped, and the run's record
// finished with the number really claimed. The front end performs the run's steps itself; the
// job keeps its number and its record.
//
// Made when the run starts: the record's time and clock start then, and from then until Finish
// the first error any core message reports is kept for the record (every message still reaches
// the sink installed before). ClaimSerialNumber after the last check that can refuse the run
// and before the chip changes; Finish once, with the outcome, whatever it was.
#include <cstdint>
#include <optional>
#include <string>

#include "core/message.h"
#include "core/production/production_store.h"
#include "core/production_record.h"

namespace flashet {

class ProductionJob {
 public:
  // `store` must outlive the job. `record` holds what is known before the run: program,
  // programmer, operations, files and their SHA-256. `run` names the run to the store (a fresh
  // run id, the product and the station).
  ProductionJob(ProductionStore& store, ProductionRecord record, ProductionRun run);
  // The same with a fresh run id, the product "default" and no station name.
  ProductionJob(ProductionStore& store, ProductionRecord record);
  ~ProductionJob() = default;
  ProductionJob(const ProductionJob&) = delete;
  ProductionJob& operator=(const ProductionJob&) = delete;

  // The device the run selected, and the signature it read (6 hex digits; empty when not read).
  void NoteDevice(const std::string& device, const std::string& signature);

  // Claims the chip's number from the store: `requested` itself, else the store's next unused
  // one, at most the largest value `width` bytes (2 or 4) hold. The record carries it from now
  // on. Throws the store's Error, whose text the user reads, when the store refuses: the chip
  // must not be touched then. One claim per job.
  uint32_t ClaimSerialNumber(std::optional<uint32_t> requested, int width);
  // What the front end showed the user about a failure (a box's text, say): the record's
  // message when no core message reported an error first.
  void NoteFailure(const std::string& text);

  // The store's next unused number, for display (see ProductionStore::NextUnused).
  std::optional<uint32_t> NextUnused() { return store_.NextUnused(); }

  // The number claimed; nothing before a claim.
  std::optional<uint32_t> serial_number() const { return record_.serial_number; }

  // Finishes the record: ok, or failed with the first error reported since the job started,
  // else the failure noted, else `failure`, else "The run failed.". Gives what the store could not do with the record
  // (the line the user reads); nothing when it was kept. Only the first call does anything.
  FinishProblem Finish(bool ok, const std::string& failure = "");

 private:
  static void Watch(void* context, const char* text, int kind, int line_end);

  ProductionStore& store_;
  ProductionRun run_;
  ProductionRecord record_;
  RecordClock clock_;
  MessageSink previous_sink_;
  MessageProcType previous_proc_ = nullptr;
  std::optional<ScopedMessageSink> watch_;
  std::string first_error_;
  bool finished_ = false;
};

}  // namespace flashet
