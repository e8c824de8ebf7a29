// The staged FlashetGUI on a real X server (Xvfb, 1280x1024): at QT_SCALE_FACTOR=2 the window
// opens with its left edge on the screen, and a place it closed at is where the next run opens,
// all checked from outside with xdotool and the settings store.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>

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

class WindowPlacementXvfbTest : public XvfbTest {
 protected:
  WindowPlacementXvfbTest() { screen_ = "1280x1024x24"; }

  RunningProcess StartGui(const EnvironmentChanges& extra = {}) {
    return RunningProcess("/bin/sh", {"-c", "exec \"$0\" 2>&1", StagedProgram("FlashetGUI")},
                          GuiEnvironment(chip_, folder_.file("registry"), extra));
  }
  // X, Y, WIDTH, HEIGHT of the window as the X server has it.
  std::map<std::string, int> Geometry(const std::string& window) {
    const ProcessResult result = Xdotool({"getwindowgeometry", "--shell", window});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::map<std::string, int> values;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t equals = line.find('=');
      if (equals != std::string::npos && line.substr(0, equals) != "WINDOW") {
        values[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
      }
    }
    return values;
  }
  std::optional<int> Close(RunningProcess& gui, const std::string& window) {
    EXPECT_TRUE(SendDeleteWindow(display_, std::stoul(window)));
    const std::optional<int> exit_code = gui.WaitForExit(20s);
    gui.ReadUntil("\x01never");
    return exit_code;
  }
  RegistryKey Store() const {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2");
  }

  VirtualChip chip_{"ATmega328P"};
  const TempDir folder_;
  const ScopedEnv store_{"FLASHET_REGISTRY_DIR", folder_.file("registry")};
};

TEST_F(WindowPlacementXvfbTest, AtScaleTwoTheWindowOpensWithItsLeftEdgeOnTheScreen) {
  RunningProcess gui = StartGui({{"QT_SCALE_FACTOR", "2"}});
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty()) << "the window never appeared";
  const std::map<std::string, int> geometry = Geometry(window);
  EXPECT_EQ(geometry.at("X"), 0) << "centring a window wider than the screen put its left edge off it";
  // The screen is lower than the window's minimum: the window fits it, top and bottom.
  EXPECT_GE(geometry.at("Y"), 0);
  EXPECT_LE(geometry.at("Y") + geometry.at("HEIGHT"), 1024);
  EXPECT_EQ(geometry.at("WIDTH"), 2 * 741);
  EXPECT_EQ(Close(gui, window), 0) << gui.output();
}

TEST_F(WindowPlacementXvfbTest, TheWindowOpensWhereItWasClosed) {
  {
    RunningProcess gui = StartGui();
    const std::string window = FindWindow();
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(Xdotool({"windowmove", "--sync", window, "300", "120"}).exit_code, 0);
    const std::map<std::string, int> geometry = Geometry(window);
    ASSERT_EQ(geometry.at("X"), 300);
    ASSERT_EQ(Close(gui, window), 0) << gui.output();
  }
  EXPECT_EQ(Store().ReadInteger("GUISetting70"), 300);
  EXPECT_EQ(Store().ReadInteger("GUISetting71"), 120);

  RunningProcess again = StartGui();
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty());
  const std::map<std::string, int> geometry = Geometry(window);
  EXPECT_EQ(geometry.at("X"), 300);
  EXPECT_EQ(geometry.at("Y"), 120);
  EXPECT_EQ(Close(again, window), 0) << again.output();
}

// A place stored on a monitor that is gone now: the window opens on the screen there is.
TEST_F(WindowPlacementXvfbTest, APlaceOffTheScreenOpensOnTheScreen) {
  {
    RegistryKey store = Store();
    store.WriteInteger("GUISetting70", 3000);
    store.WriteInteger("GUISetting71", 200);
  }
  RunningProcess gui = StartGui();
  const std::string window = FindWindow();
  ASSERT_FALSE(window.empty());
  const std::map<std::string, int> geometry = Geometry(window);
  EXPECT_GE(geometry.at("X"), 0);
  EXPECT_LE(geometry.at("X") + geometry.at("WIDTH"), 1280);
  EXPECT_EQ(Close(gui, window), 0) << gui.output();
}

}  // namespace
}  // namespace flashet::test
