// flashet-ide-host as a user runs it: a whole process that registers the plug-in, creates it
// by class id, runs the menu's commands on a project given on its command line and unregisters
// it, answering the plug-in's message boxes headless.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"
#include "tests/plugin/plugin_fixture.h"
#include "tests/support/process.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class HostProgramTest : public PluginTest {
 protected:
  // The registry folder and the call log lie in the test's own folder, which is how the two
  // processes meet: the host finds the LibPath set by the test, and the test reads the calls the
  // host's plug-in recorded. FLASHET_LIBPATH is passed as nullopt, so no override folder is given.
  ProcessResult RunHost(const std::vector<std::string>& words) const {
    return RunProcess(FLASHET_IDE_HOST_PROGRAM, words,
                      {{"FLASHET_REGISTRY_DIR", dir_.file("registry")},
                       {"FLASHET_HEADLESS", "1"},
                       {"QT_QPA_PLATFORM", "offscreen"},
                       {"FLASHET_RECORDED_CALLS", dir_.file("calls.log")},
                       {"FLASHET_LIBPATH", std::nullopt}});
  }
};

TEST_F(HostProgramTest, RunsTheMenuCommandsOfAProjectAndLetsThePlugInGo) {
  SetMachineLibPath(RecordingLibraryFolder());
  // The words run from left to right, so "register" has to precede the commands and "unregister"
  // has to follow them. Command 1 comes before command 0, and the recorded calls below keep that
  // order.
  const ProcessResult run = RunHost({"--part", "ATmega328P", "--object", "blink.elf",
                                     "--save-folder", "/proj/", "register", "setup", "1", "0",
                                     "unregister"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("DllRegisterServer: 0x00000000\n"));
  EXPECT_THAT(run.out, HasSubstr("<COMMAND_LIST>[TRV_SHOWME:TRV_WRITE_FLASH:TRV_WRITE_EEPROM:"
                                 "TRV_READ_EEPROM]</COMMAND_LIST>"));
  // HostNotify is a running total over the whole process, hence 1 after the first command and 2
  // after the second.
  EXPECT_THAT(run.out, HasSubstr("ExecuteCommand(1): 0x00000000\nHostNotify: 1\n"));
  EXPECT_THAT(run.out, HasSubstr("ExecuteCommand(0): 0x00000000\nHostNotify: 2\n"));
  EXPECT_THAT(run.out, HasSubstr("DllUnregisterServer: 0x00000000\n"));
  EXPECT_THAT(run.out, HasSubstr("DllCanUnloadNow: 0x00000000\n"));
  // Each command loads and unloads the library for itself. The file is the save folder "/proj/"
  // followed by "blink" with .elf replaced by .hex.
  EXPECT_THAT(RecordedCalls(),
              ElementsAre("load", "QuickWriteFlash(\"/proj/blink.hex\", 1, 1, \"ATmega328P\")",
                          "unload", "load",
                          "ShowProgrammerFormModal(\"/proj/blink.hex\", null, \"ATmega328P\")",
                          "unload"));
  // Looked up from the test process, after the host has ended, to show that unregistering removed
  // the class key.
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kClassesRoot,
                                 "CLSID\\{AD69EB0A-D606-4A3E-888A-2C765984CB3C}"));
}

TEST_F(HostProgramTest, AProjectWithoutAnObjectFileHasNoFileToWrite) {
  const ProcessResult run = RunHost({"--part", "ATmega328P", "register", "1"});
  // A command that finds nothing to write is reported to the user but does not make the host
  // program fail.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("No file to write!\n"));
  EXPECT_THAT(run.out, HasSubstr("HostNotify: 0\n"));
}

// Calls RunProcess directly because RunHost would set FLASHET_HEADLESS. Command 3 needs no file
// and fails on the empty library folder with error 126, while command 1 stops earlier for want of
// an object file. The boxes are closed by --close-windows-after, as nobody is there to dismiss
// them.
TEST_F(HostProgramTest, InAQtHostTheMessagesAreRealBoxes) {
  std::filesystem::create_directories(dir_.file("empty"));
  SetMachineLibPath(dir_.file("empty") + "/");
  const ProcessResult run =
      RunProcess(FLASHET_IDE_HOST_PROGRAM,
                 {"--part", "ATmega328P", "--close-windows-after", "100", "register", "3", "1"},
                 {{"FLASHET_REGISTRY_DIR", dir_.file("registry")},
                  {"FLASHET_HEADLESS", std::nullopt},
                  {"QT_QPA_PLATFORM", "offscreen"},
                  {"FLASHET_LIBPATH", std::nullopt}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("Message box: Error 126 ocurred!\n"));
  EXPECT_THAT(run.out, HasSubstr("Message box: No file to write!\n"));
  // The text must show up in a box only, not also on standard error as in a headless run.
  EXPECT_THAT(run.err, Not(HasSubstr("ocurred")));
}

TEST_F(HostProgramTest, WithoutRegistrationThereIsNoClassToCreate) {
  const ProcessResult run = RunHost({"1"});
  EXPECT_EQ(run.exit_code, 1);
  // 0x80040154 is COM's "class not registered"; the command is never reached and the program exits
  // with 1.
  EXPECT_THAT(run.out, HasSubstr("Create: 0x80040154\n"));
}

}  // namespace
}  // namespace flashet::test
