/*
 * Has libpq parse a connection string into the keywords it sets, then draws two things from them:
 * a refusal when a password is among them, and a short name for messages. Each call parses afresh,
 * so either function throws on a string libpq cannot read. Nothing here connects.
 */
#include "core/production/postgres/connection_string.h"

#include <libpq-fe.h>

#include <map>
#include <memory>

#include "core/production/postgres/pg_session.h"
#include "platform/error.h"

namespace flashet::pg {
namespace {

struct OptionsFree {
  void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// The keywords the string sets, with their values.
std::map<std::string, std::string> ParsedKeywords(const std::string& conninfo) {
  char* raw_error = nullptr;
  const std::unique_ptr<PQconninfoOption, OptionsFree> options(
      PQconninfoParse(conninfo.c_str(), &raw_error));
  if (!options) {
    // libpq leaves the error text null when it ran out of memory. The reason is copied before
    // raw_error is freed.
    const std::string reason = raw_error != nullptr ? FirstLine(raw_error) : "out of memory";
    PQfreemem(raw_error);
    throw Error("The production store's connection string cannot be read: " + reason + ".");
  }
  std::map<std::string, std::string> keywords;
  for (const PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
    // libpq lists all the keywords it knows, with a null value for those the string leaves out.
    // Skipping these lets count() mean "was set".
    if (option->val != nullptr) keywords[option->keyword] = option->val;
  }
  return keywords;
}

}  // namespace

void CheckConnectionString(const std::string& conninfo) {
  const std::map<std::string, std::string> keywords = ParsedKeywords(conninfo);
  if (keywords.count("password") != 0) {
    throw Error(
        "The production store's connection string carries a password; keep it in ~/.pgpass, "
        "PGPASSFILE or a service file instead.");
  }
}

std::string DescribeConnection(const std::string& conninfo) {
  const std::map<std::string, std::string> keywords = ParsedKeywords(conninfo);
  const auto value = [&](const char* keyword) {
    const auto found = keywords.find(keyword);
    return found != keywords.end() ? found->second : std::string();
  };
  // A service outranks the rest; "host=db-host" alone gives "the default database on db-host".
  if (!value("service").empty()) return "service " + value("service");
  std::string text = value("dbname").empty() ? "the default database" : "database " + value("dbname");
  if (!value("host").empty()) text += " on " + value("host");
  return text;
}

}  // namespace flashet::pg
