#include "core/production/postgres/pg_session.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

namespace flashet::pg {
namespace {

// libpq's own limit for making the connection, in seconds; the caller's deadline still bounds
// the whole, since libpq enforces this one only in its blocking calls.
constexpr const char* kConnectTimeoutSeconds = "3";

// What the server gives up on by itself: a row lock another session holds, a statement that
// runs away, a transaction a crashed client left open. Its notices ("relation ... already
// exists, skipping") are no news to a station's user.
constexpr const char* kSessionSettings =
    "SET lock_timeout = '3s'; SET statement_timeout = '5s'; "
    "SET idle_in_transaction_session_timeout = '5s'; SET client_min_messages = 'warning'";

int MillisecondsLeft(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

std::string FirstLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

Session::Session(const std::string& conninfo, Deadline deadline) {
  // expand_dbname: the first "dbname" is the whole connection string; the keywords after it
  // override what it says.
  const char* const keywords[] = {"dbname", "connect_timeout", "fallback_application_name",
                                  nullptr};
  const char* const values[] = {conninfo.c_str(), kConnectTimeoutSeconds, "Flashet", nullptr};
  connection_.reset(PQconnectStartParams(keywords, values, 1));
  if (!connection_) throw PgFailure(PgFailure::Kind::kUnreachable, "out of memory");
  if (PQstatus(connection_.get()) == CONNECTION_BAD) FailConnection("cannot connect");
  for (;;) {
    const PostgresPollingStatusType status = PQconnectPoll(connection_.get());
    if (status == PGRES_POLLING_OK) break;
    if (status == PGRES_POLLING_FAILED) FailConnection("cannot connect");
    Await(status == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline);
  }
  if (PQsetnonblocking(connection_.get(), 1) != 0) FailConnection("cannot use the connection");
  ExecuteScript(kSessionSettings, deadline);
}

bool Session::Broken() const {
  return timed_out_ || PQstatus(connection_.get()) != CONNECTION_OK;
}

void Session::FailConnection(const std::string& fallback) {
  std::string text = FirstLine(PQerrorMessage(connection_.get()));
  throw PgFailure(PgFailure::Kind::kUnreachable, text.empty() ? fallback : text);
}

// Waits until the socket is ready for `events`; a deadline that passed breaks the session.
void Session::Await(short events, Deadline deadline) {
  pollfd descriptor{PQsocket(connection_.get()), events, 0};
  if (descriptor.fd < 0) FailConnection("the connection has no socket");
  for (;;) {
    const int ready = ::poll(&descriptor, 1, MillisecondsLeft(deadline));
    if (ready > 0) return;
    if (ready == 0) {
      timed_out_ = true;
      throw PgFailure(PgFailure::Kind::kTimedOut, "no answer in time");
    }
    if (errno != EINTR) {
      throw PgFailure(PgFailure::Kind::kUnreachable, std::strerror(errno));
    }
  }
}

void Session::Flush(Deadline deadline) {
  for (;;) {
    const int pending = PQflush(connection_.get());
    if (pending == 0) return;
    if (pending < 0) FailConnection("the connection broke");
    Await(POLLIN | POLLOUT, deadline);
    // A server that answers while the statement is still going out must be read, or both
    // sides wait on full buffers.
    if (PQconsumeInput(connection_.get()) == 0) FailConnection("the connection broke");
  }
}

// Every result of the statement(s) sent: the last one when all succeeded, else the first error.
Result Session::Collect(Deadline deadline) {
  Result last;
  Result error;
  for (;;) {
    while (PQisBusy(connection_.get()) != 0) {
      Await(POLLIN, deadline);
      if (PQconsumeInput(connection_.get()) == 0) FailConnection("the connection broke");
    }
    Result result(PQgetResult(connection_.get()));
    if (!result) break;
    const ExecStatusType status = PQresultStatus(result.get());
    const bool failed = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
                        status == PGRES_NONFATAL_ERROR;
    if (failed) {
      if (!error) error = std::move(result);
    } else {
      last = std::move(result);
    }
  }
  if (error) {
    const char* sqlstate = PQresultErrorField(error.get(), PG_DIAG_SQLSTATE);
    const std::string text = FirstLine(PQresultErrorMessage(error.get()));
    if (sqlstate == nullptr || Broken()) {
      throw PgFailure(PgFailure::Kind::kUnreachable, text.empty() ? "the connection broke" : text);
    }
    const char* primary = PQresultErrorField(error.get(), PG_DIAG_MESSAGE_PRIMARY);
    throw PgFailure(PgFailure::Kind::kRefused, primary != nullptr ? primary : text, sqlstate);
  }
  return last;
}

Result Session::Execute(const char* sql, const std::vector<Parameter>& parameters,
                        Deadline deadline) {
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const Parameter& parameter : parameters) {
    values.push_back(parameter ? parameter->c_str() : nullptr);
  }
  if (PQsendQueryParams(connection_.get(), sql, static_cast<int>(values.size()), nullptr,
                        values.data(), nullptr, nullptr, 0) == 0) {
    FailConnection("the statement could not be sent");
  }
  Flush(deadline);
  return Collect(deadline);
}

void Session::ExecuteScript(const char* sql, Deadline deadline) {
  if (PQsendQuery(connection_.get(), sql) == 0) FailConnection("the statement could not be sent");
  Flush(deadline);
  Collect(deadline);
}

}  // namespace flashet::pg
