// Two staged FlashetGUI processes on one account, each on its own virtual chip, on a real X
// display (Xvfb) driven with xdotool: EEPROM writes alternate between them, and everything is
// checked from outside, on the chips and in the shared settings store. Every chip gets its own
// number in write order, and the store ends past the last one however the windows were started
// and closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/gui/support/xvfb_session.h"
#include "tests/support/scoped_env.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using namespace std::chrono_literals;

// Client-area points of the controls (the window's layout is in fixed pixels).
constexpr int kWriteEEPROMX = 411;  // BtnWriteEEPROM
constexpr int kWriteEEPROMY = 144;
constexpr int64_t kNumberAddress = 0x10;

// The four bytes at the number's address, least significant first; nothing while still blank.
std::optional<uint32_t> NumberOn(const VirtualChip& chip) {
  const auto eeprom = chip.EEPROM();
  uint32_t number = 0;
  bool blank = true;
  for (int byte = 3; byte >= 0; --byte) {
    const uint8_t value = eeprom->GetByte(kNumberAddress + byte);
    blank = blank && value == 0xFF;
    number = (number << 8) | value;
  }
  if (blank) return std::nullopt;
  return number;
}

struct Program {
  explicit Program(std::string program_name) : name(std::move(program_name)) {}
  std::string name;
  VirtualChip chip{"ATmega328P"};
  std::optional<RunningProcess> process;
  std::string window;
};

struct OrderCase {
  std::string name;
  bool a_starts_first;
  bool a_closes_first;
};

class SerialCounterXvfbTest : public XvfbTest, public ::testing::WithParamInterface<OrderCase> {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped()) return;
    // An earlier run left the feature on, four bytes at 0x10 and the next number 100.
    const RegistryKey store = Store();
    store.WriteInteger("GUISetting60", 1);
    store.WriteString("GUISetting61", "10");
    store.WriteString("GUISetting62", "00000100");
    store.WriteInteger("GUISetting63", 1);
  }
  static RegistryKey Store() {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2");
  }
  static std::optional<std::string> StoredNumber() { return Store().ReadString("GUISetting62"); }
  void Do(const std::vector<std::string>& words) {
    const ProcessResult run = Xdotool(words);
    ASSERT_EQ(run.exit_code, 0) << "xdotool " << words.front() << " failed: " << run.err;
  }
  std::vector<std::string> Windows() {
    return SplitLines(Xdotool({"search", "--onlyvisible", "--name", "^Flashet AVR v"}).out);
  }
  // Starts the program and identifies its chip with F5, which selects the ATmega328P.
  void Start(Program& program) {
    const std::vector<std::string> before = Windows();
    program.process.emplace(StagedProgram("FlashetGUI"), std::vector<std::string>{},
                            GuiEnvironment(program.chip, registry_.path().string()));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (program.window.empty() && std::chrono::steady_clock::now() < deadline) {
      for (const std::string& window : Windows()) {
        if (std::find(before.begin(), before.end(), window) == before.end()) program.window = window;
      }
      if (program.window.empty()) std::this_thread::sleep_for(50ms);
    }
    ASSERT_FALSE(program.window.empty()) << program.name << "'s window never appeared";
    program.chip.Sim("trace", {"on"});
    Use(program);
    Do({"key", "F5"});
    ASSERT_TRUE(WaitForTrace(program.chip, "> 00 05 02")) << "F5 never reached " << program.name << "'s chip";
  }
  // The technician turns to this window: on top, with the keyboard.
  void Use(const Program& program) {
    Do({"windowraise", program.window});
    Do({"windowfocus", "--sync", program.window});
  }
  // Presses the EEPROM panel's "Write" in this window; the number its chip then holds.
  std::optional<uint32_t> WriteEEPROM(Program& program) {
    const std::optional<uint32_t> before = NumberOn(program.chip);
    Use(program);
    Do({"mousemove", "--window", program.window, std::to_string(kWriteEEPROMX),
        std::to_string(kWriteEEPROMY)});
    Do({"click", "1"});
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    std::optional<uint32_t> now = NumberOn(program.chip);
    while (now == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      now = NumberOn(program.chip);
    }
    // The write's end: the programming mode left (probe, then the leave command).
    std::this_thread::sleep_for(500ms);
    return now;
  }
  void Close(Program& program) {
    ASSERT_TRUE(SendDeleteWindow(display_, std::stoul(program.window)));
    const std::optional<int> exit_code = program.process->WaitForExit(20s);
    ASSERT_TRUE(exit_code.has_value()) << program.name << "'s window did not close";
    EXPECT_EQ(*exit_code, 0);
    program.process.reset();
  }

  TempDir registry_;
  // The store the programs share, read and prepared by this test too.
  ScopedEnv store_{"FLASHET_REGISTRY_DIR", registry_.path().string()};
  Program a_{"A"};
  Program b_{"B"};
};

TEST_P(SerialCounterXvfbTest, TwoProgramsWritingInTurnStampConsecutiveNumbers) {
  const OrderCase& order = GetParam();
  Start(order.a_starts_first ? a_ : b_);
  Start(order.a_starts_first ? b_ : a_);

  std::vector<std::optional<uint32_t>> stamped;
  stamped.push_back(WriteEEPROM(a_));
  stamped.push_back(WriteEEPROM(b_));
  stamped.push_back(WriteEEPROM(a_));
  stamped.push_back(WriteEEPROM(b_));
  EXPECT_THAT(stamped, ::testing::ElementsAre(0x100u, 0x101u, 0x102u, 0x103u)) << "in write order A, B, A, B";

  Close(order.a_closes_first ? a_ : b_);
  Close(order.a_closes_first ? b_ : a_);
  EXPECT_EQ(StoredNumber(), "00000104");
}

INSTANTIATE_TEST_SUITE_P(Orders, SerialCounterXvfbTest,
                         ::testing::Values(OrderCase{"AStartsAClosesFirst", true, true},
                                           OrderCase{"AStartsBClosesFirst", true, false},
                                           OrderCase{"BStartsAClosesFirst", false, true},
                                           OrderCase{"BStartsBClosesFirst", false, false}),
                         NameOfCase());

}  // namespace
}  // namespace flashet::test
