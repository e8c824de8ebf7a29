// The staged FlashetGUI as a user runs it: a real X display (Xvfb), F5 pressed through the X
// server with xdotool, the window closed the way a window manager closes it, and everything
// checked from outside: the exit code, the virtual chip and the stored settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/project_file.h"
#include "hex/vtx_hex_file.h"
#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/gui/support/xvfb_session.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using namespace std::chrono_literals;

TEST_F(XvfbTest, F5IdentifiesAtOneKilohertzAndTheWindowClosesCleanly) {
  VirtualChip chip("ATmega328P");
  chip.Sim("trace", {"on"});
  const TempDir registry;
  // Standard error joins the output, so the headless boxes can be read afterwards.
  RunningProcess gui("/bin/sh", {"-c", "exec \"$0\" 2>&1", StagedProgram("FlashetGUI")},
                     GuiEnvironment(chip, registry.path().string()));

  const ProcessResult search = Xdotool({"search", "--sync", "--onlyvisible", "--name", "^Flashet AVR v"});
  ASSERT_EQ(search.exit_code, 0) << "the window never appeared: " << search.err;
  const std::string window = SplitLines(search.out).at(0);
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", window}).exit_code, 0);
  ASSERT_EQ(Xdotool({"key", "F5"}).exit_code, 0);

  // The signature's third byte is the last read of an identification.
  ASSERT_TRUE(WaitForTrace(chip, "> 00 05 02")) << "F5 never reached the chip";

  ASSERT_TRUE(SendDeleteWindow(display_, std::stoul(window)));
  const std::optional<int> exit_code = gui.WaitForExit(20s);
  ASSERT_TRUE(exit_code.has_value()) << "the window did not close";
  gui.ReadUntil("\x01never");  // the rest of the output, up to its end
  EXPECT_EQ(*exit_code, 0) << gui.output();

  // Identification runs at 1 kHz: the clock request (index 0) comes before the signature reads.
  std::vector<std::string> requests;
  for (const std::string& line : chip.TraceLines()) {
    if (line.rfind("> 00 11 ", 0) == 0 || line.rfind("> 00 05 ", 0) == 0) requests.push_back(line.substr(0, 10));
  }
  EXPECT_THAT(requests, ::testing::ElementsAre("> 00 11 00", "> 00 05 00", "> 00 05 01", "> 00 05 02"));
  EXPECT_EQ(chip.Show("clock"), "0");
  // Closing stored the first start's settings; identifying changed only the device.
  const ScopedEnv store("FLASHET_REGISTRY_DIR", registry.path().string());
  const RegistryKey settings = RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2");
  EXPECT_EQ(settings.ReadInteger("GUISetting21"), 3);
  EXPECT_EQ(settings.ReadString("GUISetting41"), "");
  EXPECT_GT(settings.ReadInteger("GUISetting50").value_or(0), 0) << "ATmega328P is not the first entry";
  EXPECT_EQ(settings.ReadInteger("GUISetting64"), 1);
}

// A FlashetGUI run on the X server with its dialogs answered by `dialog_file`.
class XvfbProjectTest : public XvfbTest {
 protected:
  RunningProcess StartGui(const std::string& dialog_file) {
    return RunningProcess("/bin/sh", {"-c", "exec \"$0\" 2>&1", StagedProgram("FlashetGUI")},
                          GuiEnvironment(chip_, folder_.file("registry"), {{"FLASHET_DIALOG_FILE", dialog_file}}));
  }
  // The window's id once it shows a caption matching `caption`, focused for keys.
  std::string FocusedWindow(const std::string& caption) {
    const ProcessResult search = Xdotool({"search", "--sync", "--onlyvisible", "--name", caption});
    EXPECT_EQ(search.exit_code, 0) << "no window captioned " << caption << ": " << search.err;
    if (search.exit_code != 0) return {};
    const std::string window = SplitLines(search.out).at(0);
    EXPECT_EQ(Xdotool({"windowfocus", "--sync", window}).exit_code, 0);
    return window;
  }
  // Closes the window as a window manager does; the program's exit code and output.
  std::pair<std::optional<int>, std::string> Close(RunningProcess& gui, const std::string& window) {
    EXPECT_TRUE(SendDeleteWindow(display_, std::stoul(window)));
    const std::optional<int> exit_code = gui.WaitForExit(20s);
    gui.ReadUntil("\x01never");
    return {exit_code, gui.output()};
  }
  RegistryKey Store() const {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2");
  }

  VirtualChip chip_{"ATmega328P"};
  const TempDir folder_;
  const ScopedEnv store_{"FLASHET_REGISTRY_DIR", folder_.file("registry")};
};

TEST_F(XvfbProjectTest, AProjectLoadedWithCtrlOIsWrittenWithF4StoredAtClosingAndComesBackInTheNextRun) {
  // The user's earlier runs left their settings: both verifications on, 50 kHz, the first
  // device, an old serial number.
  Store().WriteInteger("GUISetting2", 1);
  Store().WriteInteger("GUISetting3", 1);
  Store().WriteInteger("GUISetting21", 2);
  Store().WriteInteger("GUISetting50", 0);
  Store().WriteString("GUISetting62", "5");
  ProjectSettings job;
  job.device_name = "ATmega328P";
  job.flash_file = FLASHET_CMD_FIRMWARE_DIR "/atmega328p_blink.hex";
  job.eeprom_file = FLASHET_CMD_FIRMWARE_DIR "/atmega328p_blink.eep.hex";
  job.fuse_low = 0xE2;
  job.fuse_high = 0xD9;
  job.fuse_extended = 0xFD;
  job.lock = 0xFC;
  job.isp_clock = 3;
  job.serial_number = 1000;
  job.serial_number_address = 16;
  job.serial_number_length = 2;
  job.serial_number_enabled = true;
  job.serial_number_in_flash = false;
  const std::string project = folder_.file("job.avp");
  SaveProjectFile(project, job);

  RunningProcess gui = StartGui(project);
  const std::string window = FocusedWindow("^Flashet AVR v");
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(Xdotool({"key", "ctrl+o"}).exit_code, 0);
  ASSERT_FALSE(FocusedWindow("job\\.avp$").empty()) << "the caption never showed the project";
  ASSERT_EQ(Xdotool({"key", "F4"}).exit_code, 0);
  // Write all ends with the lock bits, after which the serial number advances and is stored.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while ((chip_.Show("lock") != "FC" || Store().ReadString("GUISetting62") != "00001001") &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  const auto [exit_code, output] = Close(gui, window);
  ASSERT_TRUE(exit_code.has_value()) << "the window did not close";
  EXPECT_EQ(*exit_code, 0) << output;
  EXPECT_THAT(SplitLines(output), ::testing::Contains("File dialog: Load settings: " + project));

  // The chip holds the project's job: both files, the serial number 1000 (hexadecimal in the
  // window) least significant byte first at EEPROM address 16 (hexadecimal), fuses and lock.
  EXPECT_EQ(FirstDifference(*chip_.Flash(), *LoadHex(job.flash_file)), std::nullopt);
  std::unique_ptr<TVTXHexFile> eeprom = LoadHex(job.eeprom_file);
  eeprom->SetByte(0x00, 0x16);
  eeprom->SetByte(0x10, 0x17);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *eeprom), std::nullopt);
  EXPECT_EQ(chip_.Show("fuses"), "E2 D9 FD");
  EXPECT_EQ(chip_.Show("lock"), "FC");

  EXPECT_EQ(Store().ReadInteger("GUISetting1"), 0);
  EXPECT_EQ(Store().ReadInteger("GUISetting2"), 1) << "what the project does not hold stays";
  EXPECT_EQ(Store().ReadInteger("GUISetting3"), 1);
  EXPECT_EQ(Store().ReadInteger("GUISetting21"), 3);
  EXPECT_EQ(Store().ReadString("GUISetting41"), job.flash_file);
  EXPECT_EQ(Store().ReadString("GUISetting42"), job.eeprom_file);
  EXPECT_GT(Store().ReadInteger("GUISetting50").value_or(0), 0);
  EXPECT_EQ(Store().ReadInteger("GUISetting60"), 1);
  EXPECT_EQ(Store().ReadString("GUISetting61"), "16");
  EXPECT_EQ(Store().ReadString("GUISetting62"), "00001001") << "the number advanced after the write";
  EXPECT_EQ(Store().ReadInteger("GUISetting63"), 0);
  EXPECT_EQ(Store().ReadInteger("GUISetting64"), 0);
  EXPECT_EQ(Store().ReadInteger("GUISetting65"), 1);

  // The next run restores all of it: saved with Ctrl+S at once, it is the same job.
  const std::string again = folder_.file("again.avp");
  RunningProcess next = StartGui(again);
  const std::string next_window = FocusedWindow("^Flashet AVR v");
  ASSERT_FALSE(next_window.empty());
  ASSERT_EQ(Xdotool({"key", "ctrl+s"}).exit_code, 0);
  ASSERT_FALSE(FocusedWindow("again\\.avp$").empty()) << "the caption never showed the saved project";
  const auto [next_exit_code, next_output] = Close(next, next_window);
  ASSERT_TRUE(next_exit_code.has_value());
  EXPECT_EQ(*next_exit_code, 0) << next_output;
  ProjectSettings saved;
  ASSERT_TRUE(LoadProjectFile(again, saved));
  EXPECT_EQ(saved.device_name, job.device_name);
  EXPECT_EQ(saved.flash_file, job.flash_file);
  EXPECT_EQ(saved.eeprom_file, job.eeprom_file);
  EXPECT_EQ(saved.isp_clock, job.isp_clock);
  EXPECT_EQ(saved.serial_number, 1001) << "the advanced \"00001001\" read as a decimal number";
  EXPECT_EQ(saved.serial_number_address, job.serial_number_address);
  EXPECT_EQ(saved.serial_number_length, job.serial_number_length);
  EXPECT_TRUE(saved.serial_number_enabled);
  EXPECT_FALSE(saved.serial_number_in_flash);
}

// A file manager opening a project: FlashetGUI gets its path, relative to the folder it starts
// in as a terminal gives it, and opens it as Ctrl+O does; the caption names it in full.
TEST_F(XvfbProjectTest, AProjectGivenAsTheArgumentOpensInTheWindow) {
  Store().WriteInteger("GUISetting21", 2);
  ProjectSettings job;
  job.device_name = "ATtiny85";
  job.flash_file = FLASHET_CMD_FIRMWARE_DIR "/atmega328p_blink.hex";
  job.fuse_low = 0x62;
  job.fuse_high = 0xDF;
  job.fuse_extended = 0xFF;
  job.lock = 0xFF;
  job.isp_clock = 4;
  SaveProjectFile(folder_.file("job.avp"), job);

  RunningProcess gui("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\" \"$2\" 2>&1", StagedProgram("FlashetGUI"),
                                 folder_.path().string(), "job.avp"},
                     GuiEnvironment(chip_, folder_.file("registry")));
  const std::string window = FocusedWindow(" - " + std::filesystem::canonical(folder_.path()).string() + "/job\\.avp$");
  ASSERT_FALSE(window.empty()) << "the caption never showed the project";
  EXPECT_TRUE(SaveScreenshot(display_, FLASHET_SCREENSHOT_DIR "/window-project-from-argument.png"));
  const auto [exit_code, output] = Close(gui, window);
  ASSERT_TRUE(exit_code.has_value()) << "the window did not close";
  EXPECT_EQ(*exit_code, 0) << output;
  // The window held the project's job when it stored its settings.
  EXPECT_EQ(Store().ReadString("GUISetting41"), job.flash_file);
  EXPECT_EQ(Store().ReadInteger("GUISetting21"), 4);
}

TEST_F(XvfbProjectTest, AFileGivenThatIsNoProjectSaysSoAndTheWindowStays) {
  const std::string not_a_project = folder_.file("notes.avp");
  std::ofstream(not_a_project) << "no project\n";
  RunningProcess gui("/bin/sh", {"-c", "exec \"$0\" \"$1\" 2>&1", StagedProgram("FlashetGUI"), not_a_project},
                     GuiEnvironment(chip_, folder_.file("registry")));
  const std::string window = FocusedWindow("^Flashet AVR v");
  ASSERT_FALSE(window.empty());
  const auto [exit_code, output] = Close(gui, window);
  ASSERT_TRUE(exit_code.has_value()) << "the window did not close";
  EXPECT_EQ(*exit_code, 0) << output;
  EXPECT_THAT(SplitLines(output), ::testing::Contains("Project file " + not_a_project + " could not be read."));
}

TEST(FlashetGuiArguments, MoreThanOneProjectIsRefusedBeforeAWindowOpens) {
  const ProcessResult run = RunProcess(StagedProgram("FlashetGUI"), {"-platform", "offscreen", "a.avp", "b.avp"}, {});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(SplitLines(run.err), ::testing::Contains("FlashetGUI: only one project file can be opened at a time."));
}

// A window manager's close while Write all writes flash: the window stays, Write all runs to its
// end (lock bits included), and only the close after it ends the program and stores settings.
TEST_F(XvfbProjectTest, AWindowManagersCloseDuringWriteAllWaitsForItsEnd) {
  TVTXHexFile firmware;
  for (int64_t address = 0; address < 16384; ++address) {
    firmware.SetByte(static_cast<uint8_t>((address * 7 + 3) & 0x7F), address);
  }
  const std::string flash_file = folder_.file("firmware.hex");
  firmware.SaveToFile(flash_file);
  Store().WriteInteger("GUISetting2", 1);  // verify flash after programming
  Store().WriteString("GUISetting41", flash_file);
  chip_.Fault("--timing", "usb");
  chip_.Sim("trace", {"on"});

  RunningProcess gui = StartGui(folder_.file("unused.avp"));
  const std::string window = FocusedWindow("^Flashet AVR v");
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(Xdotool({"key", "F5"}).exit_code, 0);
  ASSERT_TRUE(WaitForTrace(chip_, "> 00 05 02")) << "F5 never reached the chip";
  std::this_thread::sleep_for(300ms);  // the list follows the identification
  ASSERT_EQ(Xdotool({"key", "F4"}).exit_code, 0);
  ASSERT_TRUE(WaitForTrace(chip_, "> 00 08", 30s)) << "the flash write never started";

  ASSERT_TRUE(SendDeleteWindow(display_, std::stoul(window)));
  EXPECT_FALSE(gui.WaitForExit(500ms).has_value()) << "the window closed during the write";
  EXPECT_FALSE(Store().ReadInteger("GUISetting21").has_value()) << "settings were stored during the write";
  ASSERT_TRUE(WaitForTrace(chip_, "> 00 0B", 60s)) << "Write all never reached the lock bits";
  std::this_thread::sleep_for(300ms);

  const auto [exit_code, output] = Close(gui, window);
  ASSERT_TRUE(exit_code.has_value()) << "the window did not close after the operation";
  EXPECT_EQ(*exit_code, 0) << output;
  EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("Writing failed!")));
  EXPECT_EQ(FirstDifference(*chip_.Flash(), firmware), std::nullopt);
  EXPECT_EQ(Store().ReadInteger("GUISetting21"), 3) << "the real close stores the settings";
}

TEST_F(XvfbTest, WithoutTheDeviceDatabaseTheProgramSaysSoAndEnds) {
  const TempDir empty_install;
  const ProcessResult run = RunProcess("/usr/bin/timeout",
                                       {"20", StagedProgram("FlashetGUI")},
                                       XcbClient({{"DISPLAY", display_},
                                                  {"QT_QPA_PLATFORM", "xcb"},
                                                  {"FLASHET_HEADLESS", "1"},
                                                  {"FLASHET_LIBPATH", empty_install.path().string() + "/"},
                                                  {"FLASHET_REGISTRY_DIR", empty_install.file("registry")},
                                                  {"FLASHET_SYSFS_USB_ROOT", empty_install.file("no-sysfs")}}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(SplitLines(run.err), ::testing::Contains("AVR devices data files not found!"));
  EXPECT_FALSE(std::filesystem::exists(empty_install.file("registry")));
}

}  // namespace
}  // namespace flashet::test
