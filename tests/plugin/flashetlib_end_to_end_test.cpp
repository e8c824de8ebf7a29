// The plug-in with the real FlashetLib.so on the virtual programmer, run by the host program
// as the IDE would: "Write Flash" erases, writes and verifies the project's HEX file, and
// "Connect" opens the programmer window preset with the project's part and file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/link.h"
#include "hex/vtx_hex_file.h"
#include "platform/registry.h"
#include "tests/plugin/plugin_fixture.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class FlashetLibTest : public PluginTest {
 protected:
  FlashetLibTest() : chip_("ATmega328P") {
    std::filesystem::create_directories(dir_.file("project/default"));
    std::filesystem::copy_file(FLASHET_BLINK_HEX, dir_.file("project/default/blink.hex"));
    SetMachineLibPath(LibraryFolder());
  }

  // The install directory that holds FlashetLib.so; the library itself then finds the
  // virtual programmer through FLASHET_LIBPATH.
  static std::string LibraryFolder() {
    return std::filesystem::exists(SimLibPath() + "FlashetLib.so") ? SimLibPath() : RealLibPath();
  }

  ProcessResult RunHost(const std::vector<std::string>& words) const {
    EnvironmentChanges environment = chip_.Environment();
    environment["FLASHET_REGISTRY_DIR"] = dir_.file("registry");
    environment["FLASHET_HEADLESS"] = "1";
    environment["QT_QPA_PLATFORM"] = "offscreen";
    return RunProcess(FLASHET_IDE_HOST_PROGRAM, words, environment);
  }

  std::string SaveFolder() const { return dir_.file("project/default") + "/"; }

  VirtualChip chip_;
};

TEST_F(FlashetLibTest, WriteFlashErasesWritesAndVerifiesTheProjectsHexFile) {
  // Old content where blink does not reach must be gone afterwards: the chip is erased first.
  TVTXHexFile old_content;
  for (std::int64_t address = 0x6000; address < 0x6100; ++address) old_content.SetByte(0x00, address);
  chip_.LoadFlash(old_content);
  chip_.StartTrace();

  const ProcessResult run = RunHost({"--part", "ATmega328P", "--object", "blink.elf",
                                     "--save-folder", SaveFolder(), "register", "1"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("ExecuteCommand(1): 0x00000000\nHostNotify: 1\n"));
  EXPECT_THAT(run.err, Not(HasSubstr("ocurred")));
  EXPECT_THAT(run.err, Not(HasSubstr("failed")));
  EXPECT_THAT(run.err, Not(HasSubstr("differs")));
  TVTXHexFile expected;
  expected.LoadFromFile(FLASHET_BLINK_HEX);
  std::int64_t difference = -1;
  EXPECT_TRUE(chip_.Flash()->CompareWith(expected, difference)) << "first difference at " << difference;
  EXPECT_EQ(chip_.CountRequests(CMD_CHIP_ERASE), 1);
  EXPECT_GT(chip_.CountRequests(CMD_READ_FLASH), 0) << "the write was not verified";
}

// A build that made no HEX file: the ELF object file itself is programmed, with the same bytes.
TEST_F(FlashetLibTest, WriteFlashProgramsTheElfObjectFileWhenTheBuildMadeNoHexFile) {
  std::filesystem::remove(dir_.file("project/default/blink.hex"));
  std::string elf = FLASHET_BLINK_HEX;
  elf.replace(elf.size() - 4, 4, ".elf");
  std::filesystem::copy_file(elf, dir_.file("project/default/blink.elf"));

  const ProcessResult run = RunHost({"--part", "ATmega328P", "--object", "blink.elf",
                                     "--save-folder", SaveFolder(), "register", "1"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("ExecuteCommand(1): 0x00000000\nHostNotify: 1\n"));
  EXPECT_THAT(run.err, Not(HasSubstr("does not exist")));
  TVTXHexFile expected;
  expected.LoadFromFile(FLASHET_BLINK_HEX);
  std::int64_t difference = -1;
  EXPECT_TRUE(chip_.Flash()->CompareWith(expected, difference)) << "first difference at " << difference;
}

TEST_F(FlashetLibTest, ConnectOpensTheWindowPresetWithThePartAndTheFile) {
  std::filesystem::create_directories(FLASHET_SCREENSHOT_DIR);
  const ProcessResult run = RunHost(
      {"--part", "ATmega8", "--object", "blink.elf", "--save-folder", SaveFolder(),
       "--close-windows-after", "300", "--screenshot",
       std::string(FLASHET_SCREENSHOT_DIR) + "/plugin_connect_window.png", "register", "0"});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Window EdFlashFile: " + SaveFolder() + "blink.hex\n"));
  EXPECT_THAT(run.out, HasSubstr("Window device: ATmega8\n"));
  EXPECT_THAT(run.out, HasSubstr("ExecuteCommand(0): 0x00000000\nHostNotify: 1\n"));
  EXPECT_TRUE(std::filesystem::exists(std::string(FLASHET_SCREENSHOT_DIR) + "/plugin_connect_window.png"));
}

TEST_F(FlashetLibTest, WithoutAPartWriteFlashWritesNothingAndSaysNothing) {
  chip_.StartTrace();
  const ProcessResult run = RunHost({"--object", "blink.elf", "--save-folder", SaveFolder(),
                                     "register", "1"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("HostNotify: 1\n"));
  EXPECT_EQ(run.err.find("ocurred"), std::string::npos) << run.err;
  EXPECT_EQ(chip_.CountRequests(CMD_CHIP_ERASE), 0);
  EXPECT_EQ(chip_.CountRequests(CMD_LOAD_FLASH_PAGE) + chip_.CountRequests(CMD_WRITE_FLASH), 0);
}

}  // namespace
}  // namespace flashet::test
