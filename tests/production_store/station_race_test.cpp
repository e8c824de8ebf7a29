// Stations of a line as processes of their own, racing for numbers from one counter: the
// numbers are distinct and gapless, a station killed after its claim leaves its row claimed,
// and a server that crashes and restarts during the race leaves exactly one row per run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

#include "tests/production_store/store_fixture.h"

namespace flashet::test {
namespace {

constexpr uint32_t kFirst = 0x1000;

class StationRaceTest : public PostgresStoreTest {
 protected:
  std::unique_ptr<RunningProcess> Station(const std::string& name, int runs,
                                          const std::string& mode = "") const {
    std::vector<std::string> arguments = {server_->conninfo(), "board", name,
                                          std::to_string(runs)};
    if (!mode.empty()) arguments.push_back(mode);
    return std::make_unique<RunningProcess>(FLASHET_STORE_STATION, arguments,
                                            StationEnvironment());
  }

  // Every line the stations print until they end, read together.
  static StationLines Outcome(std::vector<std::unique_ptr<RunningProcess>>& stations) {
    std::string output;
    for (auto& station : stations) {
      while (station->ReadUntil("\n\n")) {
      }
      EXPECT_EQ(station->WaitForExit(std::chrono::seconds(60)), 0) << station->output();
      output += station->output();
    }
    return ParseStationLines(output);
  }

  // run id -> (number, result) as the database holds them.
  std::map<std::string, std::pair<uint32_t, std::string>> RowsByRun() const {
    std::map<std::string, std::pair<uint32_t, std::string>> rows;
    for (const std::string& row : Rows("run_id, serial_number, result")) {
      const size_t first = row.find('|');
      const size_t second = row.find('|', first + 1);
      const std::string run = row.substr(0, first);
      EXPECT_EQ(rows.count(run), 0u) << "two rows for " << run;
      rows[run] = {static_cast<uint32_t>(std::stoul(row.substr(first + 1, second - first - 1))),
                   row.substr(second + 1)};
    }
    return rows;
  }
};

// The numbers of the rows, which must run from kFirst without a gap.
void ExpectGapless(const std::map<std::string, std::pair<uint32_t, std::string>>& rows) {
  std::set<uint32_t> numbers;
  for (const auto& [run, row] : rows) numbers.insert(row.first);
  EXPECT_EQ(numbers.size(), rows.size()) << "a number was issued twice";
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(*numbers.begin(), kFirst);
  EXPECT_EQ(*numbers.rbegin(), kFirst + numbers.size() - 1) << "a number was skipped";
}

TEST_F(StationRaceTest, FourStationsDrawDistinctGaplessNumbersEachMatchingItsRow) {
  ASSERT_TRUE(Open()->CreateCounter(kFirst, 0xFFFFFFFF));
  std::vector<std::unique_ptr<RunningProcess>> stations;
  for (const char* name : {"bench-1", "bench-2", "bench-3", "bench-4"}) {
    stations.push_back(Station(name, 25));
  }
  const StationLines lines = Outcome(stations);
  EXPECT_EQ(lines.claimed.size(), 100u);
  EXPECT_EQ(lines.finished, 100);
  EXPECT_TRUE(lines.refused.empty()) << lines.refused.front();
  const auto rows = RowsByRun();
  EXPECT_EQ(rows.size(), 100u);
  for (const auto& [run, number] : lines.claimed) {
    ASSERT_EQ(rows.count(run), 1u) << run;
    EXPECT_EQ(rows.at(run).first, number) << run;
    EXPECT_EQ(rows.at(run).second, "ok") << run;
  }
  ExpectGapless(rows);
}

TEST_F(StationRaceTest, StationKilledAfterItsClaimLeavesItsRowClaimedAndTheNextNumberGoesOn) {
  ASSERT_TRUE(Open()->CreateCounter(kFirst, 0xFFFFFFFF));
  const auto dying = Station("bench-1", 1, "hold");
  ASSERT_TRUE(dying->ReadUntil("\n")) << dying->output();
  const StationLines held = ParseStationLines(dying->output());
  ASSERT_EQ(held.claimed.size(), 1u) << dying->output();
  ASSERT_EQ(::kill(dying->pid(), SIGKILL), 0);
  EXPECT_EQ(dying->WaitForExit(std::chrono::seconds(30)), -1);

  std::vector<std::unique_ptr<RunningProcess>> next;
  next.push_back(Station("bench-2", 1));
  const StationLines lines = Outcome(next);
  ASSERT_EQ(lines.claimed.size(), 1u);
  EXPECT_EQ(lines.claimed.begin()->second, held.claimed.begin()->second + 1);
  const auto rows = RowsByRun();
  EXPECT_EQ(rows.at(held.claimed.begin()->first),
            std::make_pair(held.claimed.begin()->second, std::string("claimed")));
  EXPECT_EQ(rows.at(lines.claimed.begin()->first).second, "ok");
  ExpectGapless(rows);
}

TEST_F(StationRaceTest, ServerCrashingThreeTimesDuringTheRaceLeavesOneRowPerRun) {
  ASSERT_TRUE(Open()->CreateCounter(kFirst, 0xFFFFFFFF));
  std::vector<std::unique_ptr<RunningProcess>> stations;
  for (const char* name : {"bench-1", "bench-2", "bench-3", "bench-4"}) {
    stations.push_back(Station(name, 40));
  }
  for (size_t crash = 0; crash < 3; ++crash) {
    // Some claims between the crashes, so that each one falls amid the race.
    ASSERT_TRUE(stations[crash % 4]->ReadUntil("claimed " + std::string("bench-") +
                                               std::to_string(crash % 4 + 1)));
    server_->Stop("immediate");
    server_->Start();
  }
  const StationLines lines = Outcome(stations);
  const auto rows = RowsByRun();
  EXPECT_GT(lines.claimed.size(), 0u);
  for (const auto& [run, number] : lines.claimed) {
    ASSERT_EQ(rows.count(run), 1u) << run << " claimed " << number << " but has no row";
    EXPECT_EQ(rows.at(run).first, number) << run;
  }
  // A run refused after its claim committed (the reply lost, the server back too late) keeps
  // its row as claimed: its number was issued and never used.
  for (const auto& [run, row] : rows) {
    if (lines.claimed.count(run) == 0) {
      EXPECT_EQ(row.second, "claimed") << run;
    }
  }
  EXPECT_EQ(lines.claimed.size() + lines.refused.size(), 160u);
  ExpectGapless(rows);
}

}  // namespace
}  // namespace flashet::test
