#pragma once
// The PostgreSQL production store inside its module: claims, records, the counter's creation
// and the spool's replay, each call bounded by one deadline (a few seconds) that covers
// connecting, retrying after a broken connection and waiting for the answer.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/production/postgres/pg_session.h"
#include "core/production/postgres_store.h"

namespace flashet::pg {

class PostgresProductionStore final : public PostgresStore {
 public:
  // Checks the connection string (no password in it); connects on first use.
  PostgresProductionStore(std::string conninfo, std::string product, std::string spool_file);

  std::string Describe() const override;
  std::optional<uint32_t> NextUnused() override;
  void CheckReachable() override;
  uint32_t Claim(const ProductionRun& run, std::optional<uint32_t> requested,
                 uint32_t limit) override;
  FinishProblem Finish(const ProductionRun& run, const ProductionRecord& record) override;
  bool CreateCounter(uint32_t first, uint32_t last) override;
  std::string DescribeDatabase() const override { return database_; }
  std::string RecordLines(bool every_product) override;
  SpoolReplay ReplaySpool() override;

 private:
  enum class Retry { kAfterBrokenConnection, kNever };

  // Runs `work` on a live session, making one when needed; with kAfterBrokenConnection a
  // connection that could not be made or broke is tried again until `deadline`.
  template <typename Work>
  auto OnSession(Deadline deadline, Retry retry, Work&& work);
  // The line the user reads for a failure of the database.
  std::string FailureLine(const PgFailure& failure) const;
  [[noreturn]] void RefuseClaim(const ProductionRun& run, std::optional<uint32_t> requested,
                                uint32_t limit, Deadline deadline);

  std::string conninfo_;
  std::string product_;
  std::string spool_file_;
  std::string database_;
  std::unique_ptr<Session> session_;
};

}  // namespace flashet::pg
