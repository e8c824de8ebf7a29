// Two staged FlashetGUI processes, two stations of a line, on one PostgreSQL database of the
// test's own (skipped where the server is not installed), framed by a window manager on a real
// X display and driven with xdotool: Write all pressed in turn A, B, A, B. Everything is checked
// from outside: the numbers the chips hold alternate with no gap and no repeat, and the
// database's rows carry exactly those numbers, each with the station that stamped it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/production/postgres/open_postgres_store.h"
#include "platform/registry.h"
#include "tests/gui/support/xvfb_session.h"
#include "tests/production_store/postgres_server.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNumberAddress = 0x10;

// The four bytes at the number's address, least significant first.
uint32_t NumberOn(const VirtualChip& chip) {
  const auto eeprom = chip.EEPROM();
  uint32_t number = 0;
  for (int byte = 3; byte >= 0; --byte) number = (number << 8) | eeprom->GetByte(kNumberAddress + byte);
  return number;
}

struct Station {
  explicit Station(std::string station_name) : name(std::move(station_name)) {}
  std::string name;
  VirtualChip chip{"ATmega328P"};
  std::optional<RunningProcess> process;
  std::string window;
};

class DatabaseTwoProgramsTest : public XvfbTest {
 protected:
  DatabaseTwoProgramsTest() {
    screen_ = "1280x1024x24";
    window_manager_ = true;
  }
  void SetUp() override {
    if (!PostgresServer::Binaries()) GTEST_SKIP() << "the PostgreSQL server is not installed";
    XvfbTest::SetUp();
    if (IsSkipped()) return;
    database_ = std::make_unique<PostgresServer>();
    const ScopedEnv libpath("FLASHET_LIBPATH", RealLibPath());
    ASSERT_TRUE(OpenPostgresStore(database_->conninfo(), "board", state_.file("spool.csv"))
                    ->CreateCounter(0x100, 0x1FF));
    // The feature on, four bytes at EEPROM 0x10; the line's database names the numbers.
    const RegistryKey store = RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2");
    store.WriteInteger("GUISetting60", 1);
    store.WriteString("GUISetting61", "10");
    store.WriteInteger("GUISetting63", 1);
    store.WriteString("ProductionStore", database_->conninfo());
    store.WriteString("Product", "board");
  }

  void Do(const std::vector<std::string>& words) {
    const ProcessResult run = Xdotool(words);
    ASSERT_EQ(run.exit_code, 0) << "xdotool " << words.front() << " failed: " << run.err;
  }
  std::vector<std::string> Windows() {
    return SplitLines(Xdotool({"search", "--onlyvisible", "--name", "^Flashet AVR v"}).out);
  }
  // Starts the station's program and identifies its chip with F5, which selects the ATmega328P
  // and shows the chip's own fuse and lock bytes (what Write all writes back).
  void Start(Station& station) {
    const std::vector<std::string> before = Windows();
    station.process.emplace(
        StagedProgram("FlashetGUI"), std::vector<std::string>{},
        GuiEnvironment(station.chip, registry_.path().string(),
                       {{"FLASHET_STATION", station.name}, {"XDG_STATE_HOME", state_.path().string()}}));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (station.window.empty() && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& window : Windows()) {
        if (std::find(before.begin(), before.end(), window) == before.end()) station.window = window;
      }
      if (station.window.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(station.window.empty()) << station.name << "'s window never appeared";
    station.chip.Sim("trace", {"on"});
    Use(station);
    Do({"key", "F5"});
    ASSERT_TRUE(WaitForTrace(station.chip, "> 00 05 02")) << "F5 never reached " << station.name << "'s chip";
  }
  void Use(const Station& station) {
    Do({"windowraise", station.window});
    Do({"windowfocus", "--sync", station.window});
  }
  // Write all (F4) in this station's window, waited for until its row is finished: the number
  // its chip then holds.
  uint32_t WriteAll(Station& station, int finished_before) {
    Use(station);
    Do({"key", "F4"});
    const std::string finished = std::to_string(finished_before + 1) + "\n";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (Finished() != finished && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(Finished(), finished) << station.name << "'s Write all never finished its row";
    return NumberOn(station.chip);
  }
  std::string Finished() const {
    return database_->Query("SELECT count(*) FROM flashet_run WHERE result <> 'claimed'");
  }
  void Close(Station& station) {
    ASSERT_TRUE(SendDeleteWindow(display_, std::stoul(station.window)));
    const std::optional<int> exit_code = station.process->WaitForExit(20s);
    ASSERT_TRUE(exit_code.has_value()) << station.name << "'s window did not close";
    EXPECT_EQ(*exit_code, 0);
    station.process.reset();
  }

  std::unique_ptr<PostgresServer> database_;
  TempDir state_{"database-programs-state"};
  TempDir registry_;
  ScopedEnv store_{"FLASHET_REGISTRY_DIR", registry_.path().string()};
  Station a_{"station-a"};
  Station b_{"station-b"};
};

TEST_F(DatabaseTwoProgramsTest, WriteAllInTurnDrawsAlternatingNumbersAndEachRowNamesItsStation) {
  Start(a_);
  Start(b_);
  std::vector<uint32_t> stamped;
  int finished = 0;
  for (Station* station : {&a_, &b_, &a_, &b_}) stamped.push_back(WriteAll(*station, finished++));
  EXPECT_THAT(stamped, ::testing::ElementsAre(0x100u, 0x101u, 0x102u, 0x103u)) << "in write order A, B, A, B";
  EXPECT_EQ(SplitLines(database_->Query("SELECT serial_number, result, station FROM flashet_run ORDER BY serial_number")),
            (std::vector<std::string>{"256|ok|station-a", "257|ok|station-b", "258|ok|station-a", "259|ok|station-b"}));
  EXPECT_TRUE(SaveScreenshot(display_, std::string(FLASHET_SCREENSHOT_DIR) + "/database-two-stations-xvfb.png"));
  Close(a_);
  Close(b_);
}

}  // namespace
}  // namespace flashet::test
