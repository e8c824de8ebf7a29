#pragma once
// One libpq connection, used without ever blocking past a deadline: the connection is made and
// every statement sent and awaited through libpq's non-blocking calls and poll(2), so a server
// that stopped answering (frozen, or a listener that accepts and says nothing) costs the caller
// no more than the time it allowed. The session also asks the server to give up on its own:
// lock_timeout, statement_timeout and idle_in_transaction_session_timeout are set at once.
//
// Failures are PgFailure: kUnreachable when the connection could not be made or broke (a retry
// on a new session may succeed), kTimedOut when the deadline passed (the session is broken
// then: its state is unknown), kRefused when the server answered with an error.
#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace flashet::pg {

using Deadline = std::chrono::steady_clock::time_point;

struct ResultClear {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

class PgFailure : public std::runtime_error {
 public:
  enum class Kind { kUnreachable, kTimedOut, kRefused };
  PgFailure(Kind kind, const std::string& text, std::string sqlstate = "")
      : std::runtime_error(text), kind_(kind), sqlstate_(std::move(sqlstate)) {}
  Kind kind() const { return kind_; }
  // The server's SQLSTATE for kRefused ("55P03" a lock not granted in time, ...).
  const std::string& sqlstate() const { return sqlstate_; }

 private:
  Kind kind_;
  std::string sqlstate_;
};

// A statement parameter: text, or SQL NULL.
using Parameter = std::optional<std::string>;

class Session {
 public:
  // Connects with `conninfo` (its own connect_timeout replaced by ours) before `deadline`.
  Session(const std::string& conninfo, Deadline deadline);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one statement with parameters ($1, $2, ...) and returns its result (tuples or command
  // status). Each statement outside an explicit transaction commits on its own.
  Result Execute(const char* sql, const std::vector<Parameter>& parameters, Deadline deadline);
  // Runs a script of several statements without parameters, as one implicit transaction.
  void ExecuteScript(const char* sql, Deadline deadline);
  // The connection broke or a deadline passed: the session can no longer be used.
  bool Broken() const;

 private:
  struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
  };

  void Flush(Deadline deadline);
  Result Collect(Deadline deadline);
  void Await(short events, Deadline deadline);
  [[noreturn]] void FailConnection(const std::string& fallback);

  std::unique_ptr<PGconn, ConnectionFinish> connection_;
  bool timed_out_ = false;
};

// The first line of libpq's or the server's message, without its trailing newline.
std::string FirstLine(const char* message);

}  // namespace flashet::pg
