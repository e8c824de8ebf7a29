#pragma once
// A line's shared store with a local copy of every record: claims and records go to `primary`
// (the line's database), and each record is also appended to the CSV file of "--log", so a
// station keeps the file it always kept. A copy that cannot be written is a problem of the run,
// as the record itself would be.
#include <memory>
#include <string>

#include "core/production/production_store.h"

namespace flashet {

class RecordCopyStore : public ProductionStore {
 public:
  RecordCopyStore(std::unique_ptr<ProductionStore> primary, std::string log_file);

  std::string Describe() const override;
  std::optional<uint32_t> NextUnused() override;
  void CheckReachable() override;
  uint32_t Claim(const ProductionRun& run, std::optional<uint32_t> requested, uint32_t limit) override;
  // The primary's problem first; the copy's when the primary kept the record.
  FinishProblem Finish(const ProductionRun& run, const ProductionRecord& record) override;

 private:
  std::unique_ptr<ProductionStore> primary_;
  std::string log_file_;
};

}  // namespace flashet
