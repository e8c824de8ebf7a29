// FlashetCmd's store commands as a line's technician runs them, against a server of the test's
// own: the counter made once, the records printed as CSV, the spool flushed.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/production_store/store_fixture.h"

namespace flashet::test {
namespace {

class StoreCommandTest : public PostgresStoreTest {
 protected:
  ProcessResult FlashetCmd(std::vector<std::string> arguments,
                           const EnvironmentChanges& extra = {}) const {
    EnvironmentChanges environment = StationEnvironment();
    environment["FLASHET_STORE"] = std::nullopt;
    environment["FLASHET_PRODUCT"] = std::nullopt;
    for (const auto& [name, value] : extra) environment[name] = value;
    return RunProcess(StagedProgram("FlashetCmd"), arguments, environment);
  }
};

constexpr const char* kRecordsHeader =
    "time,program,programmer,device,signature,operations,flash_file,flash_sha256,eeprom_file,"
    "eeprom_sha256,serial_number,result,message,seconds,product,station\r\n";

TEST_F(StoreCommandTest, InitMakesTheCounterOnceThenRefuses) {
  const ProcessResult made = FlashetCmd(
      {"--store", server_->conninfo(), "--product", "board", "--store-init", "1000:10FF"});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_NE(made.out.find("board: 00001000 to 000010FF."), std::string::npos) << made.out;
  EXPECT_EQ(made.err, "");
  const ProcessResult again =
      FlashetCmd({"--store", server_->conninfo(), "--product", "board", "--store-init", "1"});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_NE(again.err.find("product board exists already; nothing was changed."),
            std::string::npos)
      << again.err;
  EXPECT_EQ(server_->Query("SELECT next_serial, last_serial FROM flashet_counter"),
            "4096|4351\n");
}

struct InitCase {
  const char* name;
  std::vector<std::string> extra;  // words after --store-init's value
  const char* range;
  const char* stored;  // next|last, or nullptr when refused
};

class InitRangeTest : public StoreCommandTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitRangeTest, TakesHexadecimalFirstAndLast) {
  const InitCase& given = GetParam();
  std::vector<std::string> arguments = {"--store", server_->conninfo(), "--store-init",
                                        given.range};
  arguments.insert(arguments.end(), given.extra.begin(), given.extra.end());
  const ProcessResult result = FlashetCmd(arguments);
  if (given.stored == nullptr) {
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("Serial number range " + std::string(given.range)),
              std::string::npos)
        << result.err;
    return;
  }
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(server_->Query("SELECT product, next_serial, last_serial FROM flashet_counter"),
            std::string("default|") + given.stored + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitRangeTest,
    ::testing::Values(InitCase{"LastDefaultsToThirtyTwoBits", {}, "a0", "160|4294967295"},
                      InitCase{"LastDefaultsToSixteenBitsWithT", {"-t"}, "a0", "160|65535"},
                      InitCase{"LowerCaseRange", {}, "ff:1ff", "255|511"},
                      InitCase{"OneNumber", {}, "7:7", "7|7"},
                      InitCase{"Backwards", {}, "20:10", nullptr},
                      InitCase{"PastSixteenBits", {"-t"}, "1:10000", nullptr},
                      InitCase{"NotHex", {}, "0x10", nullptr},
                      InitCase{"EmptyLast", {}, "10:", nullptr}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(StoreCommandTest, RecordsPrintEveryRowOrTheNamedProductsWithProductAndStation) {
  ASSERT_TRUE(Open("board")->CreateCounter(0x10, 0xFF));
  ASSERT_TRUE(Open("sensor")->CreateCounter(0x20, 0xFF));
  Open("board")->Claim({"b", "board", "bench-1"}, std::nullopt, UINT32_MAX);
  Open("sensor")->Claim({"s", "sensor", "bench-2"}, std::nullopt, 0xFFFF);

  const ProcessResult every = FlashetCmd({"--store", server_->conninfo(), "--records"});
  EXPECT_EQ(every.exit_code, 0) << every.err;
  const std::vector<std::string> lines = SplitLines(every.out);
  ASSERT_EQ(lines.size(), 3u) << every.out;
  EXPECT_EQ(every.out.substr(0, std::string(kRecordsHeader).size()), kRecordsHeader);
  EXPECT_NE(lines[1].find(",,,,,,,,,,00000010,claimed,,,board,bench-1"), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find(",,,,,,,,,,0020,claimed,,,sensor,bench-2"), std::string::npos)
      << lines[2];

  const ProcessResult named = FlashetCmd({"--records"}, {{"FLASHET_STORE", server_->conninfo()},
                                                         {"FLASHET_PRODUCT", "sensor"}});
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_EQ(SplitLines(named.out).size(), 2u) << named.out;
  EXPECT_NE(named.out.find("sensor,bench-2\r\n"), std::string::npos) << named.out;
}

TEST_F(StoreCommandTest, FlushSendsTheSpooledOutcomeOnceAndTwiceChangesNothing) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(1, 0xFFFF));
  const ProductionRun run{"run-1", "board", "bench-1"};
  ProductionRecord record;
  record.program = "FlashetCmd";
  record.ok = true;
  record.serial_number = store->Claim(run, std::nullopt, UINT32_MAX);
  server_->Stop();
  ASSERT_TRUE(store->Finish(run, record).has_value());
  server_->Start();

  const ProcessResult first = FlashetCmd({"--store", server_->conninfo(), "--store-flush"});
  EXPECT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out.rfind("1 kept outcome(s) sent to ", 0), 0u) << first.out;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|ok"}));
  const std::string records = server_->Query("SELECT * FROM flashet_run");

  const ProcessResult second = FlashetCmd({"--store", server_->conninfo(), "--store-flush"});
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out.rfind("0 kept outcome(s) sent to ", 0), 0u) << second.out;
  EXPECT_EQ(server_->Query("SELECT * FROM flashet_run"), records);
}

TEST_F(StoreCommandTest, FlushWhileTheServerIsDownKeepsTheOutcomeAndEndsWithOne) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(1, 0xFFFF));
  const ProductionRun run{"run-1", "board", "bench-1"};
  ProductionRecord record;
  record.serial_number = store->Claim(run, std::nullopt, UINT32_MAX);
  server_->Stop();
  ASSERT_TRUE(store->Finish(run, record).has_value());
  const std::string spooled = ReadFile(SpoolFile());

  const ProcessResult flush = FlashetCmd({"--store", server_->conninfo(), "--store-flush"});
  EXPECT_EQ(flush.exit_code, 1);
  EXPECT_NE(flush.err.find("cannot be reached"), std::string::npos) << flush.err;
  EXPECT_NE(flush.err.find("1 outcome(s) remain in '" + SpoolFile() + "'."), std::string::npos)
      << flush.err;
  EXPECT_EQ(ReadFile(SpoolFile()), spooled);
}

struct RefusedCommandCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

// Refused before any database is reached: no server of the case's own is needed.
class RefusedStoreCommandTest : public StoreCommandTest,
                                public ::testing::WithParamInterface<RefusedCommandCase> {
 protected:
  void SetUp() override {}
};

TEST_P(RefusedStoreCommandTest, EndsWithOneAndOneLine) {
  const ProcessResult result = FlashetCmd(GetParam().arguments);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, std::string(GetParam().error) + "\n");
  EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStoreCommandTest,
    ::testing::Values(
        RefusedCommandCase{"NoStoreNamed",
                           {"--records"},
                           "No production database is named: give --store CONNINFO or set "
                           "FLASHET_STORE."},
        RefusedCommandCase{"Password",
                           {"--store", "postgresql://bench:secret@line-db/flashet", "--records"},
                           "The production store's connection string carries a password; keep "
                           "it in ~/.pgpass, PGPASSFILE or a service file instead."},
        RefusedCommandCase{"InitWithoutRange",
                           {"--store", "dbname=line", "--store-init"},
                           "Option --store-init needs a value."}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace flashet::test
