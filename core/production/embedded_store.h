#pragma once
// The production store every station has without installing anything: the account's counter
// (core/production/account_counter.h) for the numbers, and the CSV file of "--log" /
// "ProductionLog" (core/production_record.h) for the records, one line appended per run.
#include <string>

#include "core/production/production_store.h"

namespace flashet {

class EmbeddedProductionStore : public ProductionStore {
 public:
  // `log_file` is the file records are appended to; empty: records are kept nowhere.
  explicit EmbeddedProductionStore(std::string log_file = "");

  std::string Describe() const override;
  std::optional<uint32_t> NextUnused() override;
  // The account's settings store is always at hand.
  void CheckReachable() override {}
  uint32_t Claim(const ProductionRun& run, std::optional<uint32_t> requested, uint32_t limit) override;
  // The problem is the record's error ("Production record could not be written to ...").
  FinishProblem Finish(const ProductionRun& run, const ProductionRecord& record) override;

 private:
  std::string log_file_;
};

}  // namespace flashet
