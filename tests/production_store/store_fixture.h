#pragma once
// The cases of the PostgreSQL store share this: a server of their own, the store opened through
// its module from the staged install tree (the path a station takes), a spool folder of the
// case's own, and station processes run beside the test.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/production/postgres/open_postgres_store.h"
#include "core/production/postgres/store_settings.h"
#include "tests/production_store/postgres_server.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

class PostgresStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PostgresServer::Binaries()) GTEST_SKIP() << "the PostgreSQL server is not installed";
    server_ = std::make_unique<PostgresServer>();
  }

  std::unique_ptr<PostgresStore> Open(const std::string& product = "board") const {
    return OpenPostgresStore(server_->conninfo(), product, SpoolFile());
  }
  std::string SpoolFile() const { return state_.file("flashet/production-spool.csv"); }
  // What a station process needs to find the module and its spool, on top of this process's.
  EnvironmentChanges StationEnvironment() const {
    return {{"FLASHET_LIBPATH", RealLibPath()}, {"XDG_STATE_HOME", state_.path().string()}};
  }
  // Rows of flashet_run as "serial|result" (serial in decimal), ordered by serial number.
  std::vector<std::string> Rows(const std::string& columns = "serial_number, result") const {
    return SplitLines(server_->Query("SELECT " + columns +
                                     " FROM flashet_run ORDER BY serial_number, run_id"));
  }

  TempDir state_{"store-state"};
  ScopedEnv libpath_{"FLASHET_LIBPATH", RealLibPath()};
  std::unique_ptr<PostgresServer> server_;
};

// One station process's lines, by their first word.
struct StationLines {
  std::map<std::string, uint32_t> claimed;  // run id -> number
  std::vector<std::string> refused;
  std::vector<std::string> problems;
  int finished = 0;
};

StationLines ParseStationLines(const std::string& output);

}  // namespace flashet::test
