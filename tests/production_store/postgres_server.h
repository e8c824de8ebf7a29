#pragma once
// A PostgreSQL server of the test's own: a cluster made with initdb in a temporary folder,
// listening on a Unix socket in that folder only (no TCP), trusting every local user, never
// syncing to disk. Run as the `postgres` user through runuser when the tests run as root, since
// the server refuses root. Stopped (immediately) and removed with the object.
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace flashet::test {

class PostgresServer {
 public:
  // The folder holding initdb, pg_ctl and postgres, or nothing when they are not installed
  // (the cases that need a server are skipped then, never passed).
  static std::optional<std::string> Binaries();

  // Makes the cluster and starts the server; throws std::runtime_error with the tools' output
  // when that fails.
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // A libpq connection string to the server's own database.
  const std::string& conninfo() const { return conninfo_; }
  // pg_ctl stop with the given mode ("fast", or "immediate": a crash, no checkpoint), and
  // pg_ctl start, waiting until connections are accepted.
  void Stop(const std::string& mode = "fast");
  void Start();
  // Runs `sql` with psql: the rows, one a line, fields separated by '|'.
  std::string Query(const std::string& sql) const;

 private:
  std::string PgCtl(const std::string& action, const std::string& mode) const;

  std::string binaries_;
  TempDir folder_;
  std::string data_;
  std::string conninfo_;
  bool running_ = false;
};

}  // namespace flashet::test
