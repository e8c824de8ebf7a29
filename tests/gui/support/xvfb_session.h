#pragma once
// What the whole-process window tests share: a private X server (Xvfb on a display it picks
// itself, so parallel runs never collide), xdotool to drive it, the environment of a FlashetGUI
// child on that display and the virtual chip, and a wait for the chip's trace.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {

// The program's path in a folder of PATH, or nothing.
std::optional<std::string> FindProgram(const std::string& name);

// `environment` for a child on the X server. Under the sanitizers, strict string checks are
// relaxed for it alone: libxkbcommon-x11 hands strndup counted key names without a terminating
// NUL, which is valid, yet a strict check reads them as whole strings and stops the program
// inside the system library. The system libraries of the xcb platform (session bus, fonts,
// keymaps) keep allocations until exit, which the leak check would otherwise count.
EnvironmentChanges XcbClient(EnvironmentChanges environment);

// Asks `window` on `display_name` to close as a window manager does (WM_DELETE_WINDOW in a
// WM_PROTOCOLS message); false when the display cannot be reached or the event not sent.
bool SendDeleteWindow(const std::string& display_name, unsigned long window);

// True once `chip`'s trace holds `count` lines that start with `prefix`.
bool TraceHas(const VirtualChip& chip, const std::string& prefix, int count = 1);
// Waits up to `limit` for TraceHas.
bool WaitForTrace(const VirtualChip& chip, const std::string& prefix,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

// True once a window manager runs on `display_name` (it announced itself on the root window
// with _NET_SUPPORTING_WM_CHECK), waiting up to `limit`.
bool WaitForWindowManager(const std::string& display_name, std::chrono::milliseconds limit);

// The whole screen of `display_name` as a PNG at `file` (folders made as needed); false when
// the display cannot be read or the file not written.
bool SaveScreenshot(const std::string& display_name, const std::string& file);

// Where `window`'s client area is on the screen. Under a window manager xdotool's
// getwindowgeometry adds the frame's offset once more; the X server's own translation does not.
std::optional<std::pair<int, int>> ClientPosition(const std::string& display_name, unsigned long window);

// How many pixels of `area` (root coordinates) on `display_name`'s screen have exactly
// `rgb` (0xRRGGBB); nothing when the screen cannot be read.
std::optional<int> PixelsOfColour(const std::string& display_name, int left, int top, int width, int height,
                                  unsigned long rgb);

// The window that `window` (a client window) names as its owner in WM_TRANSIENT_FOR, or 0.
unsigned long TransientOwner(const std::string& display_name, unsigned long window);

// The client windows as the window manager stacks them, bottom first
// (_NET_CLIENT_LIST_STACKING); empty without a window manager.
std::vector<unsigned long> StackingOrder(const std::string& display_name);

class XvfbTest : public ::testing::Test {
 protected:
  // Skips the case when Xvfb or xdotool is missing (or openbox, when the case asked for a
  // window manager); otherwise starts the server, and openbox on it when asked.
  void SetUp() override;

  // xdotool with `words` on this display, bounded to 20 seconds.
  ProcessResult Xdotool(const std::vector<std::string>& words);
  // FlashetGUI's environment on this display and `chip`, with its settings in `registry_folder`
  // and no USB devices in sysfs; `extra` adds or replaces entries.
  EnvironmentChanges GuiEnvironment(const VirtualChip& chip, const std::string& registry_folder,
                                    const EnvironmentChanges& extra = {}) const;
  // The id of the first visible window whose name matches `caption`; empty when none showed.
  std::string FindWindow(const std::string& caption = "^Flashet AVR v");

  // The X server's one screen, as Xvfb's -screen takes it; a case may set it before SetUp.
  std::string screen_ = "1024x768x24";
  // Whether openbox frames the windows, as on a desktop; a case may set it before SetUp.
  bool window_manager_ = false;
  std::optional<std::string> xvfb_;
  std::optional<std::string> xdotool_;
  std::optional<RunningProcess> server_;
  std::optional<RunningProcess> openbox_;  // after the server: it ends first
  std::string display_;
};

}  // namespace flashet::test
