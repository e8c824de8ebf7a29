/*
 * Runs window tests on a private X server and looks at the result from outside, as another X
 * client. SetUp starts Xvfb, learns its display number and, if asked, starts a window manager;
 * GuiEnvironment then points a program at that display. The free functions each open a connection
 * of their own by display name and close it before they return, so they share no state. Failures
 * come back as false, an empty value or 0 and not as exceptions from Xlib.
 */
#include "tests/gui/support/xvfb_session.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <QImage>

#include "tests/support/stage.h"

// Last: Xlib defines macros (Status, None, Bool) that must not reach the headers above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace flashet::test {

// Tries the PATH folders in order and returns the first executable match, so an earlier folder
// hides a later one.
std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The comparison includes the end of the string, so a PATH ending in a colon takes one last pass
  // with an empty folder and then stops.
  while (start <= folders.size()) {
    const size_t end = folders.find(':', start);
    const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    // An empty entry, which a shell would read as the current folder, is passed over.
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::nullopt;
}

// Changes something only when this process itself has ASAN_OPTIONS set; otherwise the environment
// comes back as given.
EnvironmentChanges XcbClient(EnvironmentChanges environment) {
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr) {
    // Added at the end, because the sanitizer lets a later option override an earlier one: "a=1"
    // becomes "a=1:strict_string_checks=0".
    environment["ASAN_OPTIONS"] = std::string(asan) + ":strict_string_checks=0";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    environment["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") +
                                  ":suppressions=" + SourceFile("tests/gui/xcb_client_leaks.supp");
  }
  return environment;
}

// Sends the message a window manager sends when its close button is pressed, so the program can
// run its normal closing steps instead of being cut off.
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
  // With an empty event mask the server delivers the event to the client that created the window.
  // A nonzero result means only that the request could be sent, not that the window closed.
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0;
}

bool TraceHas(const VirtualChip& chip, const std::string& prefix, int count) {
  int seen = 0;
  // Searching backwards from position 0 can match only at the start of the line: prefix "AB"
  // counts "ABC" but not "xAB".
  for (const std::string& line : chip.TraceLines()) seen += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return seen >= count;
}

// Looks at the trace before the clock, so even a zero limit gets one look.
bool WaitForTrace(const VirtualChip& chip, const std::string& prefix, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!TraceHas(chip, prefix)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

bool WaitForWindowManager(const std::string& display_name, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return false;
  // A window manager that follows the EWMH convention sets this property on the root window once
  // it runs.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  bool found = false;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType,
                           &type, &format, &count, &left, &data) == Success) {
      // The call reports Success for a missing property too, so the item count is what tells
      // whether it is there.
      found = count > 0;
    }
    // Xlib allocates the buffer anew in each pass, so it is freed before the next one.
    if (data != nullptr) XFree(data);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(display);
  return found;
}

namespace {

// An open display, closed on every way out.
class DisplayConnection {
 public:
  // A failed open leaves a null pointer; callers test get() before using it.
  explicit DisplayConnection(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
  ~DisplayConnection() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  // A copy would close the same display twice.
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;
  Display* get() const { return display_; }

 private:
  Display* display_;
};

}  // namespace

bool SaveScreenshot(const std::string& display_name, const std::string& file) {
  const DisplayConnection display(display_name);
  if (display.get() == nullptr) return false;
  const Window root = DefaultRootWindow(display.get());
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display.get(), root, &attributes) == 0) return false;
  XImage* image = XGetImage(display.get(), root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool saved = false;
  // The picture below is read as four bytes per pixel, so a screen with another layout gives false
  // and no file.
  if (image->bits_per_pixel == 32) {
    // QImage only wraps the XImage's memory here, so the picture has to be saved before
    // XDestroyImage frees it.
    const QImage picture(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
                         image->bytes_per_line, QImage::Format_RGB32);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    saved = picture.save(QString::fromStdString(file), "PNG");
  }
  XDestroyImage(image);
  return saved;
}

std::optional<std::pair<int, int>> ClientPosition(const std::string& display_name, unsigned long window) {
  const DisplayConnection display(display_name);
  if (display.get() == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = 0;
  // Translates the window's own 0, 0 into root coordinates, which gives the corner of the client
  // area, inside any frame the window manager adds.
  if (XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 0, 0, &x, &y, &child) == 0) {
    return std::nullopt;
  }
  return std::make_pair(x, y);
}

// The rectangle has to lie within the screen: XGetImage answers anything else with a BadMatch
// error, and Xlib's default handler then ends the process.
std::optional<int> PixelsOfColour(const std::string& display_name, int left, int top, int width, int height,
                                  unsigned long rgb) {
  const DisplayConnection display(display_name);
  if (display.get() == nullptr || width <= 0 || height <= 0) return std::nullopt;
  XImage* image = XGetImage(display.get(), DefaultRootWindow(display.get()), left, top,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  int count = 0;
  for (int y = 0; y < height; ++y) {
    // The mask drops the byte above the colour: 0xFF008000 becomes 0x008000, which is what rgb is
    // compared with.
    for (int x = 0; x < width; ++x) count += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb ? 1 : 0;
  }
  XDestroyImage(image);
  return count;
}

unsigned long TransientOwner(const std::string& display_name, unsigned long window) {
  const DisplayConnection display(display_name);
  if (display.get() == nullptr) return 0;
  Window owner = 0;
  // Returns 0 when the window names no owner, the same value as for a display that cannot be
  // opened.
  return XGetTransientForHint(display.get(), window, &owner) != 0 ? owner : 0;
}

std::vector<unsigned long> StackingOrder(const std::string& display_name) {
  const DisplayConnection display(display_name);
  if (display.get() == nullptr) return {};
  // EWMH lists the windows in this property from the bottom of the stack to the top, so the last
  // element is the topmost one.
  const Atom stacking = XInternAtom(display.get(), "_NET_CLIENT_LIST_STACKING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> windows;
  // The length is counted in 32-bit units, so at most 1024 windows are read.
  if (XGetWindowProperty(display.get(), DefaultRootWindow(display.get()), stacking, 0, 1024, False,
                         XA_WINDOW, &type, &format, &count, &left, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands over format 32 data as an array of longs, even where a long has 64 bits, so
    // reading it as 32-bit integers would split each id.
    const auto* ids = reinterpret_cast<const unsigned long*>(data);
    windows.assign(ids, ids + count);
  }
  if (data != nullptr) XFree(data);
  return windows;
}

// The skip and assert macros return from here at once, and GoogleTest then leaves out the test
// body, so a body can rely on display_ and xdotool_.
void XvfbTest::SetUp() {
  xvfb_ = FindProgram("Xvfb");
  xdotool_ = FindProgram("xdotool");
  if (!xvfb_ || !xdotool_) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/bootstrap installs them)";
  // Looked up only when a window manager is wanted, so a missing openbox does not skip the other
  // tests.
  const std::optional<std::string> openbox = window_manager_ ? FindProgram("openbox") : std::nullopt;
  if (window_manager_ && !openbox) GTEST_SKIP() << "openbox is needed (scripts/bootstrap installs it)";
  // -displayfd picks a free display and tells its number.
  server_.emplace(*xvfb_, std::vector<std::string>{"-displayfd", "1", "-screen", "0", screen_,
                                                   "-nolisten", "tcp", "-noreset"},
                  EnvironmentChanges{});
  // Xvfb writes the number once it is ready for clients, so this wait also keeps the next steps
  // from connecting too early.
  ASSERT_TRUE(server_->ReadUntil("\n")) << "Xvfb did not start";
  // An output of "99" and a newline becomes ":99".
  display_ = ":" + server_->output().substr(0, server_->output().find('\n'));
  if (window_manager_) {
    openbox_.emplace(*openbox, std::vector<std::string>{"--sm-disable"}, EnvironmentChanges{{"DISPLAY", display_}});
    ASSERT_TRUE(WaitForWindowManager(display_, std::chrono::seconds(20))) << "openbox did not start";
  }
}

ProcessResult XvfbTest::Xdotool(const std::vector<std::string>& words) {
  // The 20 is timeout's limit in seconds. It ends an xdotool that waits for a window that never
  // comes, and the exit code is then nonzero.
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
  // Applied after the defaults, so a test can replace any of them. XcbClient runs later still, and
  // the sanitizer options it sets win over those in extra.
  for (const auto& [name, value] : extra) environment[name] = value;
  return XcbClient(std::move(environment));
}

std::string XvfbTest::FindWindow(const std::string& caption) {
  // With --sync xdotool waits until a visible window matches, and it treats the caption as a
  // regular expression.
  const ProcessResult search = Xdotool({"search", "--sync", "--onlyvisible", "--name", caption});
  if (search.exit_code != 0) return {};
  const std::vector<std::string> windows = SplitLines(search.out);
  // If several windows match, the first one listed is used; the empty string stands for none.
  return windows.empty() ? std::string() : windows.front();
}

}  // namespace flashet::test
