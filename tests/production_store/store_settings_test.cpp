// Where the store, the station and the product are found: the first of the command line, the
// environment and the window's settings that names one; empty values count as unset.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/production/postgres/store_settings.h"
#include "platform/registry.h"
#include "tests/support/scoped_env.h"

namespace flashet::test {
namespace {

constexpr const char* kWindowKey = "Software\\Tarvel\\TarvelAVRProg2";

struct LookupCase {
  const char* name;
  std::optional<std::string> given;        // the command line's value
  std::optional<std::string> environment;  // the variable's value
  std::optional<std::string> setting;      // the window's setting
  std::optional<std::string> found;
};

class StoreLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(StoreLookupTest, TakesTheFirstThatNamesOne) {
  const LookupCase& lookup = GetParam();
  const ScopedEnv variable("FLASHET_STORE", lookup.environment);
  if (lookup.setting) {
    RegistryKey::Create(RegistryRoot::kCurrentUser, kWindowKey)
        .WriteString("ProductionStore", *lookup.setting);
  }
  EXPECT_EQ(ConfiguredProductionStore(lookup.given), lookup.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLookupTest,
    ::testing::Values(
        LookupCase{"CommandLineFirst", "dbname=a", "dbname=b", "dbname=c", "dbname=a"},
        LookupCase{"EnvironmentNext", std::nullopt, "dbname=b", "dbname=c", "dbname=b"},
        LookupCase{"SettingLast", std::nullopt, std::nullopt, "dbname=c", "dbname=c"},
        LookupCase{"EmptyEnvironmentPassedOver", std::nullopt, "", "dbname=c", "dbname=c"},
        LookupCase{"EmptySettingNamesNone", std::nullopt, std::nullopt, "", std::nullopt},
        LookupCase{"NoneAnywhere", std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(StationAndProductTest, ComeFromEnvironmentThenSettingsThenTheirDefaults) {
  const ScopedEnv no_station("FLASHET_STATION", std::nullopt);
  const ScopedEnv no_product("FLASHET_PRODUCT", std::nullopt);
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(StationName(), host);
  EXPECT_EQ(ProductName(std::nullopt), "default");
  EXPECT_FALSE(ProductNamed(std::nullopt));

  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kWindowKey);
  key.WriteString("Station", "bench-7");
  key.WriteString("Product", "sensor");
  EXPECT_EQ(StationName(), "bench-7");
  EXPECT_EQ(ProductName(std::nullopt), "sensor");
  EXPECT_TRUE(ProductNamed(std::nullopt));

  const ScopedEnv station("FLASHET_STATION", "bench-9");
  const ScopedEnv product("FLASHET_PRODUCT", "board");
  EXPECT_EQ(StationName(), "bench-9");
  EXPECT_EQ(ProductName(std::nullopt), "board");
  EXPECT_EQ(ProductName("given"), "given");
}

TEST(SpoolFileTest, LivesInTheUsersStateFolder) {
  {
    const ScopedEnv state("XDG_STATE_HOME", "/var/tmp/state");
    EXPECT_EQ(ProductionSpoolFile(), "/var/tmp/state/flashet/production-spool.csv");
  }
  const ScopedEnv home("HOME", "/home/bench");
  // A relative folder would put the spool wherever the station happened to start.
  for (const std::optional<std::string>& ignored :
       {std::optional<std::string>(), std::optional<std::string>("state"),
        std::optional<std::string>("")}) {
    const ScopedEnv state("XDG_STATE_HOME", ignored);
    EXPECT_EQ(ProductionSpoolFile(), "/home/bench/.local/state/flashet/production-spool.csv")
        << "XDG_STATE_HOME=" << ignored.value_or("(unset)");
  }
}

}  // namespace
}  // namespace flashet::test
