// FlashetCmd programming virtual chips with a line's database as its production store: "-n next"
// claims from the product's counter and each chip's row carries its number, a database that
// does not answer refuses the run before the chip, and an outcome the database could not take
// after the chip was programmed waits in the spool until a flush, which is idempotent.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "core/link.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/production_store/store_fixture.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

void ExpectChipLeftAlone(const VirtualChip& chip) {
  for (const Command command : {CMD_CHIP_ERASE, CMD_LOAD_FLASH_PAGE, CMD_WRITE_FLASH_PAGE,
                                CMD_WRITE_FLASH, CMD_WRITE_EEPROM}) {
    EXPECT_EQ(chip.CountRequests(command), 0) << "command " << static_cast<int>(command);
  }
}

class StoreRunTest : public PostgresStoreTest {
 protected:
  void SetUp() override {
    PostgresStoreTest::SetUp();
    if (IsSkipped()) return;
    const ProcessResult made = Cmd(chip_, {"--store-init", "100:1FF"});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  }

  ProcessResult Cmd(const VirtualChip& chip, std::vector<std::string> words) const {
    words.insert(words.begin(), {"--store", server_->conninfo(), "--product", "board"});
    EnvironmentChanges environment = chip.Environment();
    for (const auto& [name, value] : StationEnvironment()) {
      if (name != "FLASHET_LIBPATH") environment[name] = value;
    }
    environment["FLASHET_STATION"] = "bench-1";
    return RunProcess(StagedProgram("FlashetCmd"), words, environment);
  }
  std::vector<std::string> Program() const {
    return {"-f", Firmware("attiny85_blink.hex"), "-w", "100", "-n", "next", "--log", log_};
  }

  VirtualChip chip_{"ATtiny85"};
  std::string log_ = chip_.file("production.csv");
};

TEST_F(StoreRunTest, NextClaimsFromTheProductsCounterAndEachRowCarriesItsChip) {
  for (const uint32_t expected : {0x100u, 0x101u}) {
    chip_.Sim("create", {"--device", "ATtiny85"});
    const ProcessResult run = Cmd(chip_, Program());
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(NumberAt100(chip_), expected);
  }
  EXPECT_EQ(Rows("serial_number, result, device, signature, product, station"),
            (std::vector<std::string>{"256|ok|ATtiny85|1E930B|board|bench-1",
                                      "257|ok|ATtiny85|1E930B|board|bench-1"}));
  // The station's own file keeps its copy of every record.
  const std::vector<RecordRow> copies = ReadProductionLog(log_);
  ASSERT_EQ(copies.size(), 2U);
  EXPECT_EQ(copies[0].at("serial_number"), "00000100");
  EXPECT_EQ(copies[1].at("serial_number"), "00000101");
}

TEST_F(StoreRunTest, AStoppedDatabaseRefusesTheRunBeforeTheChip) {
  for (const bool with_number : {true, false}) {
    SCOPED_TRACE(with_number ? "with -n next" : "without a serial number");
    server_->Stop();
    chip_.StartTrace();
    std::vector<std::string> words = {"-f", Firmware("attiny85_blink.hex")};
    if (with_number) words = Program();
    const ProcessResult run = Cmd(chip_, words);
    EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("cannot be reached"), std::string::npos) << run.out << run.err;
    ExpectChipLeftAlone(chip_);
    EXPECT_EQ(chip_.Show("flash").rfind("0 of", 0), 0u) << "blank";
    server_->Start();
  }
}

// Four stations of a line programming chip after chip at once: every chip gets a number no other
// chip got, the numbers leave no gap, and each chip holds the number its row says.
TEST_F(StoreRunTest, FourStationsDrawDistinctGaplessNumbersThatMatchTheirRows) {
  constexpr size_t kStations = 4;
  constexpr int kChipsEach = 4;
  std::vector<std::vector<uint32_t>> stamped(kStations);
  std::vector<std::string> failures(kStations);
  {
    std::vector<std::jthread> stations;
    for (size_t station = 0; station < kStations; ++station) {
      stations.emplace_back([&, station] {
        VirtualChip chip("ATtiny85");
        for (int round = 0; round < kChipsEach; ++round) {
          chip.Sim("create", {"--device", "ATtiny85"});
          std::vector<std::string> words = {"-f", Firmware("attiny85_blink.hex"), "-w", "100", "-n", "next"};
          const ProcessResult run = Cmd(chip, words);
          if (run.exit_code != 0) {
            failures[station] += run.out + run.err;
            return;
          }
          stamped[station].push_back(NumberAt100(chip));
        }
      });
    }
  }
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  std::vector<std::string> chips;
  for (const std::vector<uint32_t>& numbers : stamped) {
    for (const uint32_t number : numbers) chips.push_back(std::to_string(number) + "|ok");
  }
  std::sort(chips.begin(), chips.end());
  std::vector<std::string> gapless;
  for (int number = 0x100; number < 0x100 + static_cast<int>(kStations) * kChipsEach; ++number) {
    gapless.push_back(std::to_string(number) + "|ok");
  }
  EXPECT_EQ(chips, gapless);
  EXPECT_EQ(Rows(), gapless);
}

// The database goes away while the chip is written: the chip is programmed, its outcome waits
// in the spool, the run says so with exit code 2, and a flush (twice) makes the row ok once.
TEST_F(StoreRunTest, AnOutcomeTheDatabaseMissedIsSpooledAndFlushedOnce) {
  // ISP timing at 5 kHz: the write takes seconds, so the database is surely gone before its end.
  chip_.Fault("--timing", "isp");
  std::vector<std::string> words = Program();
  words.insert(words.end(), {"-s", "1"});
  words.insert(words.begin(), {"--store", server_->conninfo(), "--product", "board"});
  EnvironmentChanges environment = chip_.Environment();
  environment["XDG_STATE_HOME"] = state_.path().string();
  RunningProcess run(StagedProgram("FlashetCmd"), words, environment);
  // The claim is acknowledged before the first byte goes to the chip.
  ASSERT_TRUE(run.ReadUntil("Chip erased.")) << run.output();
  kill(run.pid(), SIGSTOP);
  server_->Stop();
  kill(run.pid(), SIGCONT);
  const std::optional<int> code = run.WaitForExit(std::chrono::seconds(120));
  ASSERT_TRUE(code.has_value()) << run.output();
  EXPECT_EQ(*code, 2) << run.output();
  EXPECT_EQ(NumberAt100(chip_), 0x100u);
  server_->Start();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"256|claimed"}));

  for (int flush = 0; flush < 2; ++flush) {
    const ProcessResult flushed = Cmd(chip_, {"--store-flush"});
    EXPECT_EQ(flushed.exit_code, 0) << flushed.out << flushed.err;
    EXPECT_EQ(Rows(), (std::vector<std::string>{"256|ok"}));
  }
}

}  // namespace
}  // namespace flashet::test
