#include "core/production/embedded_store.h"

#include "core/production/account_counter.h"
#include "platform/error.h"

namespace flashet {

EmbeddedProductionStore::EmbeddedProductionStore(std::string log_file) : log_file_(std::move(log_file)) {}

std::string EmbeddedProductionStore::Describe() const { return "this account's counter"; }

std::optional<uint32_t> EmbeddedProductionStore::NextUnused() { return AccountCounterNextUnused(); }

uint32_t EmbeddedProductionStore::Claim(const ProductionRun& /*run*/, std::optional<uint32_t> requested,
                                        uint32_t limit) {
  // The counter is the whole claim: a retry is a new run here, nothing is lost between the claim
  // and its reply.
  return ClaimFromAccountCounter(requested, limit);
}

FinishProblem EmbeddedProductionStore::Finish(const ProductionRun& /*run*/, const ProductionRecord& record) {
  if (log_file_.empty()) return std::nullopt;
  try {
    AppendProductionRecord(log_file_, record);
  } catch (const Error& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

}  // namespace flashet
