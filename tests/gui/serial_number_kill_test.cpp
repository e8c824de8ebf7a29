// The staged FlashetGUI on a real X display (Xvfb), driven through the X server with xdotool:
// the serial number is switched on and typed in, an EEPROM write starts on a programmer slowed
// to a real chip's pace, and the program is killed as soon as the advanced number shows in the
// user's registry store. Checked from outside: the store holds the advanced number and the
// chip's EEPROM was still being written, so no later start can hand the used number out again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/cmd/cmd_fixture.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using namespace std::chrono_literals;

std::optional<std::string> FindProgram(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

// Under the sanitizers the X client's system libraries need the relaxed checks the other
// Xvfb tests give them (see xvfb_end_to_end_test.cpp).
EnvironmentChanges XcbClient(EnvironmentChanges environment) {
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr) {
    environment["ASAN_OPTIONS"] = std::string(asan) + ":strict_string_checks=0";
    const char* lsan = std::getenv("LSAN_OPTIONS");
    environment["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") +
                                  ":suppressions=" FLASHET_SOURCE_DIR "/tests/gui/xcb_client_leaks.supp";
  }
  return environment;
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Client-area points of the controls (the window's layout is in fixed pixels).
struct Point {
  int x;
  int y;
};
constexpr Point kSerialSwitch{396, 328};     // CBSN
constexpr Point kSerialAddress{440, 369};    // EdSNAddress
constexpr Point kSerialNumber{557, 369};     // EdSN
constexpr Point kEEPROMFile{533, 118};       // EdEEPROMFile
constexpr Point kWriteEEPROM{411, 144};      // BtnWriteEEPROM

class SerialNumberKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = FindProgram("Xvfb");
    xdotool_ = FindProgram("xdotool");
    if (!xvfb_ || !xdotool_) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/bootstrap installs them)";
    server_.emplace(*xvfb_, std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1024x768x24",
                                                     "-nolisten", "tcp", "-noreset"},
                    EnvironmentChanges{});
    ASSERT_TRUE(server_->ReadUntil("\n")) << "Xvfb did not start";
    display_ = ":" + server_->output().substr(0, server_->output().find('\n'));
  }

  void Xdotool(const std::vector<std::string>& words) {
    std::vector<std::string> arguments{"20", *xdotool_};
    arguments.insert(arguments.end(), words.begin(), words.end());
    const ProcessResult run = RunProcess("/usr/bin/timeout", arguments, {{"DISPLAY", display_}});
    ASSERT_EQ(run.exit_code, 0) << "xdotool failed: " << run.err;
  }
  void ClickAt(const std::string& window, Point point) {
    Xdotool({"mousemove", "--sync", "--window", window, std::to_string(point.x), std::to_string(point.y)});
    Xdotool({"click", "1"});
  }
  void TypeAt(const std::string& window, Point point, const std::string& text) {
    ClickAt(window, point);
    Xdotool({"key", "ctrl+a", "BackSpace"});
    Xdotool({"type", "--delay", "5", text});
  }

  std::optional<std::string> xvfb_;
  std::optional<std::string> xdotool_;
  std::optional<RunningProcess> server_;
  std::string display_;
};

TEST_F(SerialNumberKillTest, TheAdvancedNumberIsInTheStoreBeforeTheWriteCanFinish) {
  VirtualChip chip("ATmega328P");
  chip.Sim("trace", {"on"});
  const TempDir registry;
  auto eeprom = std::make_unique<TVTXHexFile>();
  for (int64_t address = 0; address < 1024; ++address) eeprom->SetByte(0x5A, address);
  const std::string eeprom_file = registry.file("eeprom.hex");
  eeprom->SaveToFile(eeprom_file);

  std::optional<RunningProcess> gui;
  gui.emplace(StagedProgram("FlashetGUI"), std::vector<std::string>{},
              XcbClient({{"DISPLAY", display_},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"FLASHET_HEADLESS", "1"},
                         {"FLASHET_LIBPATH", SimLibPath()},
                         {"FLASHET_SIM_CHIP", chip.folder()},
                         {"FLASHET_REGISTRY_DIR", registry.path().string()},
                         {"FLASHET_SYSFS_USB_ROOT", registry.file("no-sysfs")}}));
  const ProcessResult search = RunProcess(
      "/usr/bin/timeout", {"20", *xdotool_, "search", "--sync", "--onlyvisible", "--name", "^Flashet AVR v"},
      {{"DISPLAY", display_}});
  ASSERT_EQ(search.exit_code, 0) << "the window never appeared: " << search.err;
  const std::string window = SplitLines(search.out).at(0);
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"key", "F5"});  // selects the ATmega328P
  const auto identified_by = std::chrono::steady_clock::now() + 20s;
  bool identified = false;
  while (!identified && std::chrono::steady_clock::now() < identified_by) {
    for (const std::string& line : chip.TraceLines()) identified = identified || line.rfind("> 00 05 02", 0) == 0;
    if (!identified) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(identified) << "F5 never reached the chip";

  ClickAt(window, kSerialSwitch);
  TypeAt(window, kSerialNumber, "1234ABCD");
  TypeAt(window, kSerialAddress, "10");
  TypeAt(window, kEEPROMFile, eeprom_file);
  // From here on every ISP byte takes as long as at 1 kHz on a real chip: the EEPROM write
  // lasts half a minute.
  chip.Fault("--timing", "isp");
  ClickAt(window, kWriteEEPROM);

  const std::string store = registry.file("user.reg");
  const std::string advanced = "\"GUISetting62\"=\"1234ABCE\"";
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (ReadText(store).find(advanced) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  gui.reset();  // killed, as a crash or a technician's kill would end it

  ASSERT_NE(ReadText(store).find(advanced), std::string::npos) << ReadText(store);
  // The write was still running: the EEPROM's last block never arrived.
  const auto chip_eeprom = chip.EEPROM();
  EXPECT_EQ(chip_eeprom->GetByte(0x3FF), 0xFF);
  EXPECT_EQ(chip_eeprom->GetByte(0x3E0), 0xFF);

  // The next start takes up the advanced number: the next chip gets 1234ABCE (two bytes, the
  // first start's count), not the number the killed run had already used.
  chip.Fault("--timing", "off");
  gui.emplace(StagedProgram("FlashetGUI"), std::vector<std::string>{},
              XcbClient({{"DISPLAY", display_},
                         {"QT_QPA_PLATFORM", "xcb"},
                         {"FLASHET_HEADLESS", "1"},
                         {"FLASHET_LIBPATH", SimLibPath()},
                         {"FLASHET_SIM_CHIP", chip.folder()},
                         {"FLASHET_REGISTRY_DIR", registry.path().string()},
                         {"FLASHET_SYSFS_USB_ROOT", registry.file("no-sysfs")}}));
  const ProcessResult again = RunProcess(
      "/usr/bin/timeout", {"20", *xdotool_, "search", "--sync", "--onlyvisible", "--name", "^Flashet AVR v"},
      {{"DISPLAY", display_}});
  ASSERT_EQ(again.exit_code, 0) << "the window never appeared again: " << again.err;
  const std::string restarted = SplitLines(again.out).at(0);
  Xdotool({"windowfocus", "--sync", restarted});
  // The killed run stored nothing else, so the switch, address and file are set again; the
  // number itself is left as the window shows it.
  chip.StartTrace();
  Xdotool({"key", "F5"});
  const auto identified_again_by = std::chrono::steady_clock::now() + 20s;
  bool identified_again = false;
  while (!identified_again && std::chrono::steady_clock::now() < identified_again_by) {
    for (const std::string& line : chip.TraceLines()) {
      identified_again = identified_again || line.rfind("> 00 05 02", 0) == 0;
    }
    if (!identified_again) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(identified_again) << "F5 never reached the chip";
  ClickAt(restarted, kSerialSwitch);
  TypeAt(restarted, kSerialAddress, "10");
  TypeAt(restarted, kEEPROMFile, eeprom_file);
  ClickAt(restarted, kWriteEEPROM);
  const std::string next = "\"GUISetting62\"=\"1234ABCF\"";
  const auto next_deadline = std::chrono::steady_clock::now() + 20s;
  bool written = false;
  while (!written && std::chrono::steady_clock::now() < next_deadline) {
    written = ReadText(store).find(next) != std::string::npos && chip.EEPROM()->GetByte(0x3FF) == 0x5A;
    if (!written) std::this_thread::sleep_for(20ms);
  }
  gui.reset();
  ASSERT_TRUE(written) << ReadText(store);
  const auto stamped = chip.EEPROM();
  EXPECT_EQ(stamped->GetByte(0x10), 0xCE);
  EXPECT_EQ(stamped->GetByte(0x11), 0xAB);
  EXPECT_EQ(stamped->GetByte(0x12), 0x5A) << "two bytes, the first start's byte count";
}

}  // namespace
}  // namespace flashet::test
