// The staged FlashetGUI on a real X display (Xvfb), driven through the X server with xdotool:
// the serial number is switched on and typed in, an EEPROM write starts on a programmer slowed
// to a real chip's pace, and the program is killed as soon as the advanced number shows in the
// user's registry store. Checked from outside: the store holds the advanced number and the
// chip's EEPROM was still being written; started again, the window stamps the advanced number
// into the next chip, so no start hands a used number out again.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/cmd/cmd_fixture.h"
#include "tests/gui/support/xvfb_session.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using namespace std::chrono_literals;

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

class SerialNumberKillTest : public XvfbTest {
 protected:
  void Do(const std::vector<std::string>& words) {
    const ProcessResult run = Xdotool(words);
    ASSERT_EQ(run.exit_code, 0) << "xdotool failed: " << run.err;
  }
  void ClickAt(const std::string& window, Point point) {
    Do({"mousemove", "--sync", "--window", window, std::to_string(point.x), std::to_string(point.y)});
    Do({"click", "1"});
  }
  void TypeAt(const std::string& window, Point point, const std::string& text) {
    ClickAt(window, point);
    Do({"key", "ctrl+a", "BackSpace"});
    Do({"type", "--delay", "5", text});
  }
  // Starts FlashetGUI, waits for its window, focuses it and identifies the chip with F5, which
  // selects the ATmega328P. Empty when the window never showed.
  std::string StartAndIdentify(std::optional<RunningProcess>& gui, const VirtualChip& chip,
                               const TempDir& registry) {
    gui.emplace(StagedProgram("FlashetGUI"), std::vector<std::string>{},
                GuiEnvironment(chip, registry.path().string()));
    const std::string window = FindWindow();
    EXPECT_FALSE(window.empty()) << "the window never appeared";
    if (window.empty()) return window;
    chip.StartTrace();
    Do({"windowfocus", "--sync", window});
    Do({"key", "F5"});
    EXPECT_TRUE(WaitForTrace(chip, "> 00 05 02")) << "F5 never reached the chip";
    return window;
  }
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
  const std::string window = StartAndIdentify(gui, chip, registry);
  ASSERT_FALSE(window.empty());

  ClickAt(window, kSerialSwitch);
  // Two bytes hold it: a number the width cannot hold is refused before the chip.
  TypeAt(window, kSerialNumber, "ABCD");
  TypeAt(window, kSerialAddress, "10");
  TypeAt(window, kEEPROMFile, eeprom_file);
  // From here on every ISP byte takes as long as at 1 kHz on a real chip: the EEPROM write
  // lasts half a minute.
  chip.Fault("--timing", "isp");
  ClickAt(window, kWriteEEPROM);

  const std::string store = registry.file("user.reg");
  const std::string advanced = "\"GUISetting62\"=\"0000ABCE\"";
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

  // The next start takes up the advanced number: the next chip gets ABCE (two bytes, the
  // first start's count), not the number the killed run had already used.
  chip.Fault("--timing", "off");
  const std::string restarted = StartAndIdentify(gui, chip, registry);
  ASSERT_FALSE(restarted.empty());
  // The killed run stored nothing else, so the switch, address and file are set again; the
  // number itself is left as the window shows it.
  ClickAt(restarted, kSerialSwitch);
  TypeAt(restarted, kSerialAddress, "10");
  TypeAt(restarted, kEEPROMFile, eeprom_file);
  ClickAt(restarted, kWriteEEPROM);
  const std::string next = "\"GUISetting62\"=\"0000ABCF\"";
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
