// A database that cannot be reached: before the chip the claim is refused with one line within
// the store's deadline, whether the server is down or a listener never answers; after the chip
// the outcome goes to the local spool, and a replay sends it once however often it runs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>

#include "platform/error.h"
#include "platform/file_descriptor.h"
#include "tests/production_store/store_fixture.h"

namespace flashet::test {
namespace {

// Far above the store's own deadline, far below a hang: only a station that waits on a dead
// database without end fails this.
constexpr std::chrono::seconds kNoHang{20};

// A TCP listener on 127.0.0.1 that takes connections into its backlog and never says a word.
class SilentListener {
 public:
  SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!socket_.valid() ||
        ::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_.get(), 16) != 0 ||
        ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  int port() const { return port_; }

 private:
  FileDescriptor socket_;
  int port_ = 0;
};

// The claim's refusal and how long it took.
std::pair<std::string, std::chrono::steady_clock::duration> RefusedClaim(PostgresStore& store) {
  const auto start = std::chrono::steady_clock::now();
  try {
    const uint32_t number = store.Claim({"run-1", "board", "bench-1"}, std::nullopt, UINT32_MAX);
    ADD_FAILURE() << "claimed " << number << " from a database that cannot be reached";
    return {"", {}};
  } catch (const Error& error) {
    return {error.what(), std::chrono::steady_clock::now() - start};
  }
}

TEST_F(PostgresStoreTest, StoppedServerRefusesTheClaimInOneLine) {
  ASSERT_TRUE(Open()->CreateCounter(1, 0xFFFF));
  server_->Stop();
  const auto store = Open();
  const auto [line, took] = RefusedClaim(*store);
  EXPECT_EQ(line.rfind("The production database (" + store->Describe().substr(
                           0, store->Describe().find(", product")) + ") cannot be reached: ",
                       0),
            0u)
      << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_LT(took, kNoHang);
}

TEST(SilentDatabaseTest, ListenerThatNeverAnswersRefusesTheClaimWithinTheDeadline) {
  const SilentListener listener;
  TempDir state("store-state");
  ScopedEnv libpath("FLASHET_LIBPATH", RealLibPath());
  const auto store = OpenPostgresStore(
      "host=127.0.0.1 port=" + std::to_string(listener.port()) + " dbname=line user=bench",
      "board", state.file("spool.csv"));
  const auto [line, took] = RefusedClaim(*store);
  EXPECT_EQ(line, "The production database (database line on 127.0.0.1) did not answer within 6 "
                  "seconds.");
  EXPECT_LT(took, kNoHang);
  EXPECT_EQ(store->NextUnused(), std::nullopt);
}

TEST_F(PostgresStoreTest, OutcomeAfterTheServerStoppedIsSpooledAndReplayedOnce) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(0x40, 0xFFFF));
  const ProductionRun run{"spooled", "board", "bench-1"};
  ProductionRecord record;
  record.program = "FlashetCmd";
  record.serial_number = store->Claim(run, std::nullopt, 0xFFFF);
  record.serial_digits = 4;
  record.ok = true;
  record.message = "line one\r\nline, \"two\"";
  server_->Stop();

  const FinishProblem problem = store->Finish(run, record);
  ASSERT_TRUE(problem.has_value());
  EXPECT_NE(problem->find("The outcome of serial number 0040 was kept in '" + SpoolFile() +
                          "'; the next run or FlashetCmd --store-flush sends it."),
            std::string::npos)
      << *problem;
  EXPECT_NE(ReadFile(SpoolFile()), "");

  server_->Start();
  EXPECT_EQ(Rows("serial_number, result"), (std::vector<std::string>{"64|claimed"}));
  const SpoolReplay first = store->ReplaySpool();
  EXPECT_EQ(first.replayed, 1);
  EXPECT_EQ(first.remaining, 0);
  const std::string records = store->RecordLines(false);
  EXPECT_NE(records.find(",0040,ok,\"line one\r\nline, \"\"two\"\"\","), std::string::npos)
      << records;
  EXPECT_EQ(ReadFile(SpoolFile()), "");

  const SpoolReplay second = store->ReplaySpool();
  EXPECT_EQ(second.replayed, 0);
  EXPECT_EQ(store->RecordLines(false), records);
  EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(PostgresStoreTest, NextFinishSendsWhatTheSpoolHeld) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(1, 0xFFFF));
  const ProductionRun first{"first", "board", "bench-1"};
  const ProductionRun second{"second", "board", "bench-1"};
  ProductionRecord record;
  record.ok = true;
  record.serial_number = store->Claim(first, std::nullopt, 0xFFFF);
  server_->Stop();
  ASSERT_TRUE(store->Finish(first, record).has_value());
  server_->Start();
  record.serial_number = store->Claim(second, std::nullopt, 0xFFFF);
  EXPECT_EQ(store->Finish(second, record), std::nullopt);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1|ok", "2|ok"}));
  EXPECT_EQ(ReadFile(SpoolFile()), "");
}

TEST_F(PostgresStoreTest, ReplayLeavesOtherDatabasesOutcomesInTheSpool) {
  const auto store = Open();
  ASSERT_TRUE(store->CreateCounter(1, 0xFFFF));
  {
    // A second database of another line on this PC, down while its outcome was finished.
    const auto other = OpenPostgresStore("host=/nonexistent dbname=other", "board", SpoolFile());
    ProductionRecord record;
    ASSERT_TRUE(other->Finish({"elsewhere", "board", "bench-1"}, record).has_value());
  }
  const std::string spooled = ReadFile(SpoolFile());
  ASSERT_NE(spooled, "");
  const SpoolReplay replay = store->ReplaySpool();
  EXPECT_EQ(replay.replayed, 0);
  EXPECT_EQ(ReadFile(SpoolFile()), spooled);
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
}  // namespace flashet::test
