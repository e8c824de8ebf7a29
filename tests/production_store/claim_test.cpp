// Claims and records of the PostgreSQL store in this process, against a server of the test's
// own: the counter's creation, a retried claim, refused numbers, the counter's last value and
// the records read back.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "tests/production_store/store_fixture.h"

namespace flashet::test {
namespace {

ProductionRun RunOf(const std::string& id, const std::string& product = "board") {
  return ProductionRun{id, product, "bench-1"};
}

TEST_F(PostgresStoreTest, CounterIsMadeOnceAndClaimsStartAtItsFirstNumber) {
  const auto store = Open();
  EXPECT_EQ(store->NextUnused(), std::nullopt);
  EXPECT_TRUE(store->CreateCounter(0x100, 0x1FF));
  EXPECT_FALSE(store->CreateCounter(0x500, 0x5FF));
  EXPECT_EQ(store->NextUnused(), 0x100u);
  EXPECT_EQ(store->Claim(RunOf("a"), std::nullopt, UINT32_MAX), 0x100u);
  EXPECT_EQ(store->Claim(RunOf("b"), std::nullopt, UINT32_MAX), 0x101u);
  EXPECT_EQ(store->NextUnused(), 0x102u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"256|claimed", "257|claimed"}));
  EXPECT_EQ(server_->Query("SELECT version FROM flashet_schema"), "1\n");
}

TEST_F(PostgresStoreTest, ClaimRetriedWithTheSameRunGivesTheSameNumber) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(1, 0xFFFFFFFF));
  EXPECT_EQ(store->Claim(RunOf("lost-reply"), std::nullopt, UINT32_MAX), 1u);
  EXPECT_EQ(store->Claim(RunOf("lost-reply"), std::nullopt, UINT32_MAX), 1u);
  EXPECT_EQ(store->Claim(RunOf("next"), std::nullopt, UINT32_MAX), 2u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|claimed", "2|claimed"}));
}

TEST_F(PostgresStoreTest, ProductsCountApart) {
  const auto board = Open("board");
  const auto sensor = Open("sensor");
  ASSERT_TRUE(board->CreateCounter(0x10, 0xFF));
  ASSERT_TRUE(sensor->CreateCounter(0x10, 0xFF));
  EXPECT_EQ(board->Claim(RunOf("b1"), std::nullopt, UINT32_MAX), 0x10u);
  EXPECT_EQ(sensor->Claim(RunOf("s1", "sensor"), std::nullopt, UINT32_MAX), 0x10u);
  EXPECT_EQ(board->Claim(RunOf("b2"), std::nullopt, UINT32_MAX), 0x11u);
}

struct RequestCase {
  const char* name;
  uint32_t requested;
  std::optional<uint32_t> granted;  // nothing: refused
  const char* refusal;              // a part of the refusal's line
};

class RequestedNumberTest : public PostgresStoreTest,
                            public ::testing::WithParamInterface<RequestCase> {};

// The counter has issued 0x20..0x22 (next unused 0x23, last 0x30) when the number is requested.
TEST_P(RequestedNumberTest, IsGrantedOnlyAboveEveryIssuedNumber) {
  const RequestCase& request = GetParam();
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(0x20, 0x30));
  for (const char* id : {"r1", "r2", "r3"}) store->Claim(RunOf(id), std::nullopt, UINT32_MAX);
  if (request.granted) {
    EXPECT_EQ(store->Claim(RunOf("asked"), request.requested, UINT32_MAX), *request.granted);
    EXPECT_EQ(store->NextUnused(), *request.granted + 1);
    return;
  }
  try {
    store->Claim(RunOf("asked"), request.requested, UINT32_MAX);
    FAIL() << "number " << request.requested << " was granted";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find(request.refusal), std::string::npos) << error.what();
  }
  EXPECT_EQ(store->NextUnused(), 0x23u);
  EXPECT_EQ(Rows().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestedNumberTest,
    ::testing::Values(
        RequestCase{"NextUnused", 0x23, 0x23u, ""},
        RequestCase{"AheadOfTheCounter", 0x28, 0x28u, ""},
        RequestCase{"TheLastIssued", 0x22, std::nullopt,
                    "Serial number 00000022 is at or below one already issued by database "
                    "postgres on "},
        RequestCase{"WellBelow", 0x05, std::nullopt, "the next unused number is 00000023."},
        RequestCase{"PastTheLast", 0x31, std::nullopt,
                    "Serial number 00000031 is past the last one of product board"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PostgresStoreTest, CounterAtItsLastValueGivesOneNumberThenRefuses) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(0xFFFE, 0xFFFF));
  EXPECT_EQ(store->Claim(RunOf("a"), std::nullopt, 0xFFFF), 0xFFFEu);
  EXPECT_EQ(store->Claim(RunOf("b"), std::nullopt, 0xFFFF), 0xFFFFu);
  try {
    store->Claim(RunOf("c"), std::nullopt, 0xFFFF);
    FAIL() << "a number past the last was granted";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(),
                 ("The serial numbers of product board in " +
                  store->Describe().substr(0, store->Describe().find(", product")) +
                  " are used up: the last one, FFFF, was issued.")
                     .c_str());
  }
  EXPECT_EQ(store->NextUnused(), std::nullopt);
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(PostgresStoreTest, SixteenBitLimitStopsAWiderCounter) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(0xFFFF, 0xFFFFFFFF));
  EXPECT_EQ(store->Claim(RunOf("a"), std::nullopt, 0xFFFF), 0xFFFFu);
  EXPECT_THROW(store->Claim(RunOf("b"), std::nullopt, 0xFFFF), Error);
  EXPECT_EQ(store->Claim(RunOf("c"), std::nullopt, UINT32_MAX), 0x10000u);
}

TEST_F(PostgresStoreTest, ClaimWithoutCounterOrTablesNamesTheInitCommand) {
  const auto store = Open();
  EXPECT_THROW(
      {
        try {
          store->Claim(RunOf("a"), std::nullopt, UINT32_MAX);
        } catch (const Error& error) {
          EXPECT_NE(std::string(error.what()).find("holds no Flashet tables"), std::string::npos)
              << error.what();
          throw;
        }
      },
      Error);
  ASSERT_TRUE(Open("other")->CreateCounter(1, 2));
  try {
    store->Claim(RunOf("b"), std::nullopt, UINT32_MAX);
    FAIL() << "a product without a counter got a number";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("Product board has no serial-number counter"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(PostgresStoreTest, FinishedRunsReadBackAsProductionRecordsWithProductAndStation) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(0x2A, 0xFFFFFFFF));
  const uint32_t number = store->Claim(RunOf("done"), std::nullopt, UINT32_MAX);
  store->Claim(RunOf("died"), std::nullopt, UINT32_MAX);
  ProductionRecord record;
  record.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1766000000123));
  record.program = "FlashetCmd";
  record.programmer = "SIM-1";
  record.device = "ATmega328P";
  record.signature = "1E950F";
  record.operations = {"erase", "flash", "verify"};
  record.flash_file = "fw, v2.hex";
  record.flash_sha256 = std::string(64, 'a');
  record.serial_number = number;
  record.ok = false;
  record.message = "Verify \"flash\" failed";
  record.seconds = 1.5;
  EXPECT_EQ(store->Finish(RunOf("done"), record), std::nullopt);
  // Twice: a finish is a statement of the outcome, not an event.
  EXPECT_EQ(store->Finish(RunOf("done"), record), std::nullopt);
  const std::string lines = store->RecordLines(false);
  EXPECT_EQ(lines.substr(0, lines.find("\r\n") + 2),
            "2025-12-17T19:33:20.123Z,FlashetCmd,SIM-1,ATmega328P,1E950F,erase+flash+verify,"
            "\"fw, v2.hex\"," + std::string(64, 'a') +
                ",,,0000002A,failed,\"Verify \"\"flash\"\" failed\",1.500,board,bench-1\r\n");
  EXPECT_NE(lines.find(",0000002B,claimed,,,board,bench-1\r\n"), std::string::npos) << lines;
  EXPECT_EQ(Rows(), (std::vector<std::string>{"42|failed", "43|claimed"}));
}

TEST_F(PostgresStoreTest, RunThatClaimedNothingIsStillRecorded) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(1, 9));
  ProductionRecord record;
  record.program = "FlashetCmd";
  record.message = "Device ATtiny13 not defined!";
  EXPECT_EQ(store->Finish(RunOf("no-number"), record), std::nullopt);
  EXPECT_EQ(Rows("coalesce(serial_number::text, 'none'), result, message"),
            (std::vector<std::string>{"none|failed|Device ATtiny13 not defined!"}));
}

}  // namespace
}  // namespace flashet::test
