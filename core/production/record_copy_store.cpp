/*
 * Wraps another store so that finished records are also kept in a CSV file. Questions and claims
 * pass straight through to the wrapped store; only Finish adds work of its own.
 */
#include "core/production/record_copy_store.h"

#include <utility>

#include "platform/error.h"

namespace flashet {

RecordCopyStore::RecordCopyStore(std::unique_ptr<ProductionStore> primary, std::string log_file)
    : primary_(std::move(primary)), log_file_(std::move(log_file)) {}

std::string RecordCopyStore::Describe() const { return primary_->Describe(); }

std::optional<uint32_t> RecordCopyStore::NextUnused() { return primary_->NextUnused(); }

void RecordCopyStore::CheckReachable() { primary_->CheckReachable(); }

uint32_t RecordCopyStore::Claim(const ProductionRun& run, std::optional<uint32_t> requested,
                                uint32_t limit) {
  return primary_->Claim(run, requested, limit);
}

FinishProblem RecordCopyStore::Finish(const ProductionRun& run, const ProductionRecord& record) {
  FinishProblem problem = primary_->Finish(run, record);
  // The append runs even when the primary returned a problem, so the CSV line is still attempted.
  try {
    AppendProductionRecord(log_file_, record);
  } catch (const Error& error) {
    if (!problem) problem = error.what();
  }
  return problem;
}

}  // namespace flashet
