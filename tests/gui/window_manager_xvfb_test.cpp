// The staged FlashetGUI on a real X server with a window manager (openbox) framing it, as on a
// desktop, driven with xdotool and checked from outside: the place it opens at on every start,
// the progress window kept above its owner, a window destroyed from outside during a write,
// and the programmer named in the caption.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/gui/support/xvfb_session.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using namespace std::chrono_literals;

class WindowManagerTest : public XvfbTest {
 protected:
  WindowManagerTest() {
    screen_ = "1280x1024x24";
    window_manager_ = true;
  }

  RunningProcess StartGui(const EnvironmentChanges& extra = {}) {
    return RunningProcess("/bin/sh", {"-c", "exec \"$0\" 2>&1", StagedProgram("FlashetGUI")},
                          GuiEnvironment(chip_, folder_.file("registry"), extra));
  }
  void Do(const std::vector<std::string>& words) {
    const ProcessResult run = Xdotool(words);
    ASSERT_EQ(run.exit_code, 0) << "xdotool " << words.front() << " failed: " << run.err;
  }
  std::optional<int> Close(RunningProcess& gui, const std::string& window) {
    EXPECT_TRUE(SendDeleteWindow(display_, std::stoul(window)));
    const std::optional<int> exit_code = gui.WaitForExit(20s);
    if (exit_code) gui.ReadUntil("\x01never");
    return exit_code;
  }
  // The visible windows of `gui` other than `main`.
  std::vector<unsigned long> OtherWindowsOf(const RunningProcess& gui, const std::string& main) {
    std::vector<unsigned long> others;
    const ProcessResult search = Xdotool({"search", "--onlyvisible", "--pid", std::to_string(gui.pid())});
    for (const std::string& window : SplitLines(search.out)) {
      if (!window.empty() && window != main) others.push_back(std::stoul(window));
    }
    return others;
  }
  // The first of them to show, waited for up to 30 s; 0 when none did.
  unsigned long OtherWindowOf(const RunningProcess& gui, const std::string& main) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<unsigned long> others = OtherWindowsOf(gui, main);
      if (!others.empty()) return others.front();
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }
  // Identifies the chip with F5 and starts Write all with F4 on a flash file slowed to USB pace.
  void StartSlowWriteAll(const std::string& window) {
    Do({"windowfocus", "--sync", window});
    Do({"key", "F5"});
    ASSERT_TRUE(WaitForTrace(chip_, "> 00 05 02")) << "F5 never reached the chip";
    std::this_thread::sleep_for(300ms);  // the list follows the identification
    Do({"key", "F4"});
    ASSERT_TRUE(WaitForTrace(chip_, "> 00 08", 30s)) << "the flash write never started";
  }
  // A 16 KiB firmware as the stored flash file, written at a USB transfer's pace.
  void PrepareSlowWrite() {
    for (int64_t address = 0; address < 16384; ++address) {
      firmware_.SetByte(static_cast<uint8_t>((address * 7 + 3) & 0x7F), address);
    }
    const std::string flash_file = folder_.file("firmware.hex");
    firmware_.SaveToFile(flash_file);
    Store().WriteString("GUISetting41", flash_file);
    chip_.Fault("--timing", "usb");
    chip_.Sim("trace", {"on"});
  }
  RegistryKey Store() const {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2");
  }

  VirtualChip chip_{"ATmega328P"};
  TVTXHexFile firmware_;
  const TempDir folder_;
  const ScopedEnv store_{"FLASHET_REGISTRY_DIR", folder_.file("registry")};
};

// Openbox frames the window after it is shown: a frame corner stored and handed back as the
// window's position moved it up and left by the frame on every start.
TEST_F(WindowManagerTest, TheWindowOpensAtTheSamePlaceOnEveryStart) {
  Store().WriteInteger("GUISetting70", 200);
  Store().WriteInteger("GUISetting71", 150);
  for (int start = 1; start <= 3; ++start) {
    RunningProcess gui = StartGui();
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty()) << "start " << start;
    EXPECT_EQ(ClientPosition(display_, std::stoul(window)), std::make_pair(200, 150)) << "start " << start;
    ASSERT_EQ(Close(gui, window), 0) << gui.output();
    EXPECT_EQ(Store().ReadInteger("GUISetting70"), 200) << "after start " << start;
    EXPECT_EQ(Store().ReadInteger("GUISetting71"), 150) << "after start " << start;
  }
}

// A click on the disabled main window's title bar during a write raises the main window; the
// progress window, its transient, stays above it with its Cancel. Write all shows one progress
// window per step, so each check looks for the one showing then.
TEST_F(WindowManagerTest, TheProgressWindowStaysAboveItsOwner) {
  Store().WriteInteger("GUISetting70", 200);
  Store().WriteInteger("GUISetting71", 150);
  PrepareSlowWrite();
  RunningProcess gui = StartGui();
  const std::string main = FindWindow();
  ASSERT_FALSE(main.empty());
  StartSlowWriteAll(main);
  const unsigned long progress = OtherWindowOf(gui, main);
  ASSERT_NE(progress, 0UL) << "the progress window never showed";
  EXPECT_EQ(TransientOwner(display_, progress), std::stoul(main))
      << "the progress window names no owner to the window manager";

  const std::optional<std::pair<int, int>> client = ClientPosition(display_, std::stoul(main));
  ASSERT_TRUE(client.has_value());
  Do({"mousemove", "--sync", std::to_string(client->first + 150), std::to_string(client->second - 8)});
  Do({"click", "1"});
  // Openbox restacks as soon as it sees the click; any moment the owner is on top is the fault.
  int seen_above = 0;
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    const std::vector<unsigned long> order = StackingOrder(display_);
    const auto main_at = std::find(order.begin(), order.end(), std::stoul(main));
    ASSERT_NE(main_at, order.end());
    for (const unsigned long shown : OtherWindowsOf(gui, main)) {
      const auto shown_at = std::find(order.begin(), order.end(), shown);
      if (shown_at == order.end()) continue;  // gone between the two looks
      EXPECT_GT(shown_at, main_at) << "the main window was raised over the progress window";
      if (seen_above++ == 0) {
        EXPECT_TRUE(SaveScreenshot(display_, FLASHET_SCREENSHOT_DIR "/progress_window_over_owner.png"));
      }
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_GT(seen_above, 0) << "no progress window showed after the click";
}

// The window manager's close during a write reaches a window the progress window blocks, where
// Qt itself drops it: the log still answers it with its red line, and the window stays.
TEST_F(WindowManagerTest, ACloseDuringAWriteIsAnsweredInTheLogAndTheWindowStays) {
  PrepareSlowWrite();
  RunningProcess gui = StartGui();
  const std::string main = FindWindow();
  ASSERT_FALSE(main.empty());
  StartSlowWriteAll(main);
  ASSERT_NE(OtherWindowOf(gui, main), 0UL) << "the progress window never showed";
  const std::optional<std::pair<int, int>> client = ClientPosition(display_, std::stoul(main));
  ASSERT_TRUE(client.has_value());
  // The log's lines so far are black and green: a red one is the refusal.
  constexpr unsigned long kLogRed = 0xFF0000;
  constexpr int kLogTop = 656 - 105;
  const auto red_in_log = [&] {
    return PixelsOfColour(display_, client->first, client->second + kLogTop, 741, 105, kLogRed).value_or(-1);
  };
  ASSERT_EQ(red_in_log(), 0) << "a red line before the close request";
  ASSERT_TRUE(SendDeleteWindow(display_, std::stoul(main)));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (red_in_log() <= 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
  EXPECT_GT(red_in_log(), 0) << "the log never answered the close request";
  EXPECT_FALSE(gui.WaitForExit(100ms).has_value()) << "the window closed during the write";
}

struct DestroyCase {
  const char* name;
  bool during_write;
};

class DestroyedWindowTest : public WindowManagerTest, public ::testing::WithParamInterface<DestroyCase> {};

// The X window destroyed from outside: the operation runs to its end, then the process stores
// its settings and ends instead of running on without a window.
TEST_P(DestroyedWindowTest, TheProcessEndsOnceTheOperationEndsAndStoresItsSettings) {
  PrepareSlowWrite();
  RunningProcess gui = StartGui();
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty());
  if (GetParam().during_write) StartSlowWriteAll(window);
  Do({"windowclose", window});
  const std::optional<int> exit_code = gui.WaitForExit(90s);
  ASSERT_TRUE(exit_code.has_value()) << "the process stayed without a window";
  gui.ReadUntil("\x01never");  // all of its output, now that it has ended
  EXPECT_EQ(*exit_code, 0) << gui.output();
  EXPECT_EQ(Store().ReadInteger("GUISetting21"), 3) << "the settings were not stored";
  if (GetParam().during_write) {
    EXPECT_EQ(FirstDifference(*chip_.Flash(), firmware_), std::nullopt) << "the write was cut short";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DestroyedWindowTest,
                         ::testing::Values(DestroyCase{"Idle", false}, DestroyCase{"DuringAWrite", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WindowManagerTest, TheCaptionNamesTheProgrammerPickedForTheProcess) {
  const std::string socket = std::filesystem::path(chip_.folder()).filename().string();
  RunningProcess gui = StartGui({{"FLASHET_PROGRAMMER", socket}});
  const std::string window = FindWindow("^Flashet AVR v.* - programmer " + socket + "$");
  ASSERT_FALSE(window.empty()) << "no caption names " << socket;
  EXPECT_EQ(Close(gui, window), 0) << gui.output();
}

// 1920x1080 at scale 2 leaves 540 points of height for a window whose minimum is 620: the window
// fits the screen, title bar included, and its panels scroll above the log.
class SmallScreenTest : public WindowManagerTest {
 protected:
  SmallScreenTest() { screen_ = "1920x1080x24"; }
};

TEST_F(SmallScreenTest, AtScaleTwoTheWindowFitsTheScreenWithItsTitleBar) {
  RunningProcess gui = StartGui({{"QT_SCALE_FACTOR", "2"}});
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << "the window never appeared";
  const std::optional<std::pair<int, int>> client = ClientPosition(display_, std::stoul(window));
  ASSERT_TRUE(client.has_value());
  const ProcessResult size = Xdotool({"getwindowgeometry", "--shell", window});
  const size_t at = size.out.find("HEIGHT=");
  ASSERT_NE(at, std::string::npos) << size.out;
  const int height = std::stoi(size.out.substr(at + 7));
  EXPECT_GT(client->second, 0) << "no room left above the client area for the title bar";
  EXPECT_LE(client->second + height, 1080) << "the window reaches below the screen";
  EXPECT_TRUE(SaveScreenshot(display_, FLASHET_SCREENSHOT_DIR "/scaled_window_small_screen.png"));
  EXPECT_EQ(Close(gui, window), 0) << gui.output();
}

}  // namespace
}  // namespace flashet::test
