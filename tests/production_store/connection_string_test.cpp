// Which connection strings the store accepts, read by libpq itself through the module: a
// password in any of libpq's forms is refused before anything is connected; the description in
// messages names the database. No server is needed.
#include <gtest/gtest.h>

#include "core/production/postgres/open_postgres_store.h"
#include "platform/error.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

constexpr const char* kPasswordRefusal =
    "The production store's connection string carries a password; keep it in ~/.pgpass, "
    "PGPASSFILE or a service file instead.";

struct ConninfoCase {
  const char* name;
  const char* conninfo;
  const char* refusal;      // nullptr: accepted
  const char* description;  // what Describe() says when accepted
};

class ConnectionStringTest : public ::testing::TestWithParam<ConninfoCase> {
 protected:
  ScopedEnv libpath_{"FLASHET_LIBPATH", RealLibPath()};
};

TEST_P(ConnectionStringTest, IsJudgedBeforeAnythingIsConnected) {
  const ConninfoCase& given = GetParam();
  if (given.refusal == nullptr) {
    const auto store = OpenPostgresStore(given.conninfo, "board", "/nonexistent/spool.csv");
    EXPECT_EQ(store->Describe(), given.description);
    return;
  }
  try {
    OpenPostgresStore(given.conninfo, "board", "/nonexistent/spool.csv");
    FAIL() << given.conninfo << " was accepted";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), given.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionStringTest,
    ::testing::Values(
        ConninfoCase{"Keywords", "host=line-db dbname=flashet user=bench", nullptr,
                     "database flashet on line-db, product board"},
        ConninfoCase{"Uri", "postgresql://bench@line-db:5433/flashet", nullptr,
                     "database flashet on line-db, product board"},
        ConninfoCase{"Service", "service=line", nullptr, "service line, product board"},
        ConninfoCase{"Empty", "", nullptr, "the default database, product board"},
        ConninfoCase{"PasswordKeyword", "host=line-db dbname=flashet password=secret",
                     kPasswordRefusal, nullptr},
        ConninfoCase{"EmptyPasswordKeyword", "host=line-db password=''", kPasswordRefusal,
                     nullptr},
        ConninfoCase{"PasswordInUri", "postgresql://bench:secret@line-db/flashet",
                     kPasswordRefusal, nullptr},
        ConninfoCase{"PasswordAsUriParameter", "postgresql://line-db/flashet?password=secret",
                     kPasswordRefusal, nullptr},
        ConninfoCase{"Unreadable", "host=line-db dbname", 
                     "The production store's connection string cannot be read: missing \"=\" "
                     "after \"dbname\" in connection info string.",
                     nullptr}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace flashet::test
