#include "tests/gui/support/xvfb_session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/stage.h"

// Last: Xlib defines macros (Status, None, Bool) that must not reach the headers above.
#include <X11/Xlib.h>

namespace flashet::test {

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

EnvironmentChanges XcbClient(EnvironmentChanges environment) {
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr) {
    environment["ASAN_OPTIONS"] = std::string(asan) + ":strict_string_checks=0";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    environment["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") +
                                  ":suppressions=" + SourceFile("tests/gui/xcb_client_leaks.supp");
  }
  return environment;
}

bool SendDeleteWindow(const std::string& display_name, unsigned long window) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0;
}

bool TraceHas(const VirtualChip& chip, const std::string& prefix, int count) {
  int seen = 0;
  for (const std::string& line : chip.TraceLines()) seen += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return seen >= count;
}

bool WaitForTrace(const VirtualChip& chip, const std::string& prefix, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!TraceHas(chip, prefix)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void XvfbTest::SetUp() {
  xvfb_ = FindProgram("Xvfb");
  xdotool_ = FindProgram("xdotool");
  if (!xvfb_ || !xdotool_) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/bootstrap installs them)";
  // -displayfd picks a free display and tells its number.
  server_.emplace(*xvfb_, std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen_,
                                                   "-nolisten", "tcp", "-noreset"},
                  EnvironmentChanges{});
  ASSERT_TRUE(server_->ReadUntil("\n")) << "Xvfb did not start";
  display_ = ":" + server_->output().substr(0, server_->output().find('\n'));
}

ProcessResult XvfbTest::Xdotool(const std::vector<std::string>& words) {
  std::vector<std::string> arguments{"20", *xdotool_};
  arguments.insert(arguments.end(), words.begin(), words.end());
  return RunProcess("/usr/bin/timeout", arguments, {{"DISPLAY", display_}});
}

EnvironmentChanges XvfbTest::GuiEnvironment(const VirtualChip& chip, const std::string& registry_folder,
                                            const EnvironmentChanges& extra) const {
  EnvironmentChanges environment{{"DISPLAY", display_},
                                 {"QT_QPA_PLATFORM", "xcb"},
                                 {"FLASHET_HEADLESS", "1"},
                                 {"FLASHET_LIBPATH", SimLibPath()},
                                 {"FLASHET_SIM_CHIP", chip.folder()},
                                 {"FLASHET_REGISTRY_DIR", registry_folder},
                                 {"FLASHET_SYSFS_USB_ROOT", registry_folder + "/no-sysfs"}};
  for (const auto& [name, value] : extra) environment[name] = value;
  return XcbClient(std::move(environment));
}

std::string XvfbTest::FindWindow(const std::string& caption) {
  const ProcessResult search = Xdotool({"search", "--sync", "--onlyvisible", "--name", caption});
  if (search.exit_code != 0) return {};
  const std::vector<std::string> windows = SplitLines(search.out);
  return windows.empty() ? std::string() : windows.front();
}

}  // namespace flashet::test
