// The four commands as the IDE runs them, checked at the library boundary: the recording
// FlashetLib.so shows what the plug-in loaded and handed over, the host object what it was
// told, standard error what the headless message boxes said.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/plugin/plugin_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An item set to nullopt is left out of the project altogether, which is not the same as an empty
// text.
struct HexFileCase {
  const char* name;
  std::optional<std::string> object_file;
  std::optional<std::string> save_folder;
  std::optional<std::string> hex_file;  // none: "No file to write!"
};

class HexFileRuleTest : public PluginTest, public ::testing::WithParamInterface<HexFileCase> {};

TEST_P(HexFileRuleTest, WriteFlashWritesTheProjectsHexFileOrSaysThereIsNone) {
  const HexFileCase& c = GetParam();
  SetMachineLibPath(RecordingLibraryFolder());
  ReadyPlugin({idehost::PartDescriptionFor("ATmega328P"), c.object_file, c.save_folder});

  const Written written = Run(1);

  // With a hex file there is one load, one call, one unload and one notification. Without one, the
  // command ends before the library is loaded and the host is not notified, so the empty call list
  // matters as much as the message.
  if (c.hex_file) {
    EXPECT_EQ(written.err, "");
    EXPECT_THAT(RecordedCalls(),
                ElementsAre("load", "QuickWriteFlash(\"" + *c.hex_file + "\", 1, 1, \"ATmega328P\")",
                            "unload"));
    EXPECT_EQ(host().host_object().notifications(), 1);
  } else {
    EXPECT_EQ(written.err, "No file to write!\n");
    EXPECT_THAT(RecordedCalls(), IsEmpty());
    EXPECT_EQ(host().host_object().notifications(), 0);
  }
}

// The expected path is the save folder, then the object file name with its last four characters
// replaced by ".hex". The folder is joined as it stands: "/out" and "blink.elf" give
// "/outblink.hex", with no slash added. The extension must be .elf or .obj in lower case and needs
// a name before it, so the five characters of "a.elf" pass while ".elf" alone does not.
INSTANTIATE_TEST_SUITE_P(
    Projects, HexFileRuleTest,
    ::testing::Values(
        HexFileCase{"elf", "blink.elf", "/proj/default/", "/proj/default/blink.hex"},
        HexFileCase{"obj", "blink.obj", "/proj/default/", "/proj/default/blink.hex"},
        HexFileCase{"folder_without_slash", "blink.elf", "/out", "/outblink.hex"},
        HexFileCase{"five_characters", "a.elf", "/p/", "/p/a.hex"},
        HexFileCase{"upper_case_extension", "blink.ELF", "/proj/", std::nullopt},
        HexFileCase{"other_extension", "blink.o", "/proj/", std::nullopt},
        HexFileCase{"extension_alone", ".elf", "/proj/", std::nullopt},
        HexFileCase{"no_object_file", std::nullopt, "/proj/", std::nullopt},
        HexFileCase{"no_save_folder", "blink.elf", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<HexFileCase>& case_info) { return case_info.param.name; });

// Unlike writing flash, command 0 goes on without a usable object file: the window opens with null
// for the file, no message is shown and the host is notified.
TEST_F(PluginTest, ConnectOpensTheWindowWithTheHexFileAndPartOrWithoutAFile) {
  SetMachineLibPath(RecordingLibraryFolder());
  ReadyPlugin(Project("ATmega8", "blink.elf", "/proj/"));
  EXPECT_EQ(Run(0).err, "");
  // The project changes under a plug-in that is already set up, so the second Run shows that the
  // project is read anew for each command.
  host().OpenProject(Project("ATmega8", "blink.ELF", "/proj/"));
  EXPECT_EQ(Run(0).err, "");

  EXPECT_THAT(RecordedCalls(),
              ElementsAre("load", "ShowProgrammerFormModal(\"/proj/blink.hex\", null, \"ATmega8\")",
                          "unload", "load", "ShowProgrammerFormModal(null, null, \"ATmega8\")",
                          "unload"));
  EXPECT_EQ(host().host_object().notifications(), 2);
}

// Three ways to have no part name: no description, a description without the name, and text that
// is not XML. In each the library must get null, not an empty string, and the command still runs.
TEST_F(PluginTest, WithoutAPartNameTheLibraryGetsNoDeviceName) {
  SetMachineLibPath(RecordingLibraryFolder());
  ReadyPlugin({std::nullopt, "blink.elf", "/proj/"});
  Run(1);
  host().OpenProject({"<PART><ADMIN><OTHER>x</OTHER></ADMIN></PART>", "blink.elf", "/proj/"});
  Run(1);
  host().OpenProject({"not xml <", "blink.elf", "/proj/"});
  // Command 3 takes the part name as its only argument, so this covers a second export with a null
  // device.
  Run(3);

  EXPECT_THAT(RecordedCalls(),
              ElementsAre("load", "QuickWriteFlash(\"/proj/blink.hex\", 1, 1, null)", "unload",
                          "load", "QuickWriteFlash(\"/proj/blink.hex\", 1, 1, null)", "unload",
                          "load", "QuickReadEEPROM(null)", "unload"));
}

TEST_F(PluginTest, EepromCommandsCallTheirExportsAndNotifyTheHost) {
  SetMachineLibPath(RecordingLibraryFolder());
  ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));
  EXPECT_EQ(Run(2).err, "");
  EXPECT_EQ(Run(3).err, "");

  const std::vector<std::string> calls = RecordedCalls();
  ASSERT_EQ(calls.size(), 6u);
  // The EEPROM file is looked for beside the plug-in's own library, not in the project's save
  // folder. The path is made canonical so that links in the staged path do not spoil the
  // comparison.
  const std::string eeprom_file =
      (std::filesystem::canonical(PluginTest::StagedPlugin()).parent_path() / "eeprom.hex").string();
  // Each command leaves three records, load, call and unload, so the calls themselves are at 1 and
  // 4.
  EXPECT_EQ(calls[1], "QuickWriteEEPROM(\"" + eeprom_file + "\", \"ATmega328P\")");
  EXPECT_EQ(calls[4], "QuickReadEEPROM(\"ATmega328P\")");
  EXPECT_EQ(host().host_object().notifications(), 2);
}

TEST_F(PluginTest, CommandsFourAndAboveAndNegativeOnesDoNothing) {
  SetMachineLibPath(RecordingLibraryFolder());
  ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));
  // 4 is the first number past the last command and -1 the first below command 0, so both ends of
  // the range are checked.
  for (const std::int32_t command : {4, 5, 100, -1}) {
    const Written written = Run(command);
    EXPECT_EQ(written.out + written.err, "") << command;
  }
  EXPECT_THAT(RecordedCalls(), IsEmpty());
  EXPECT_EQ(host().host_object().notifications(), 0);
}

// A case fails either because the folder holds no library or because the library lacks the export
// that the command needs.
struct MissingLibraryCase {
  const char* name;
  std::int32_t command;
  bool incomplete;  // the library is there but lacks an export
  const char* message;
};

class MissingLibraryTest : public PluginTest,
                           public ::testing::WithParamInterface<MissingLibraryCase> {};

// The project has a valid hex file, so each command gets as far as the library. The host is
// notified even though that step fails, in contrast to a missing hex file, where the count stays
// 0.
TEST_P(MissingLibraryTest, SaysWhichSystemErrorAndStillNotifiesTheHost) {
  const MissingLibraryCase& c = GetParam();
  std::filesystem::create_directories(dir_.file("empty"));
  SetMachineLibPath(c.incomplete ? IncompleteLibraryFolder() : dir_.file("empty") + "/");
  ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));

  const Written written = Run(c.command);

  EXPECT_EQ(written.err, std::string(c.message) + "\n");
  EXPECT_EQ(host().host_object().notifications(), 1);
}

// 126 and 127 are the Windows codes for a module and a procedure that cannot be found. The last
// case uses command 1 because QuickWriteFlash is the export missing from the incomplete library.
INSTANTIATE_TEST_SUITE_P(
    Commands, MissingLibraryTest,
    ::testing::Values(MissingLibraryCase{"connect", 0, false, "Error 126 ocurred!"},
                      MissingLibraryCase{"write_flash", 1, false, "Error 126 ocurred!"},
                      MissingLibraryCase{"write_eeprom", 2, false, "Error 126 ocurred!"},
                      MissingLibraryCase{"read_eeprom", 3, false, "Error 126 ocurred!"},
                      MissingLibraryCase{"export_missing", 1, true, "Error 127 ocurred!"}),
    [](const ::testing::TestParamInfo<MissingLibraryCase>& case_info) { return case_info.param.name; });

TEST_F(PluginTest, TheLibraryIsLoadedFromAnAbsoluteFolderOnly) {
  // A relative LibPath would load from the working folder; the override is used instead.
  std::filesystem::create_directories(dir_.file("work"));
  // A working library is put where "./" would lead, so a relative load would succeed and be
  // recorded. The override names a folder that does not exist, so error 126 together with an empty
  // call list shows which of the two was used.
  std::filesystem::copy_file(RecordingLibraryFolder() + "FlashetLib.so",
                             dir_.file("work") + "/FlashetLib.so");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.file("work"));
  SetMachineLibPath("./");
  ScopedEnv override_folder("FLASHET_LIBPATH", dir_.file("no-such-folder"));
  ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));

  const Written written = Run(3);
  // The working folder belongs to the whole process, so it is put back before the checks and later
  // tests do not inherit it.
  std::filesystem::current_path(previous);

  EXPECT_EQ(written.err, "Error 126 ocurred!\n");
  EXPECT_THAT(RecordedCalls(), IsEmpty());
}

// No machine LibPath is set here, which leaves the override as the only source of the folder.
TEST_F(PluginTest, TheOverrideFolderServesWhenTheMachineNamesNone) {
  ScopedEnv override_folder("FLASHET_LIBPATH", RecordingLibraryFolder());
  ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));
  EXPECT_EQ(Run(3).err, "");
  EXPECT_THAT(RecordedCalls(), ElementsAre("load", "QuickReadEEPROM(\"ATmega328P\")", "unload"));
}

TEST_F(PluginTest, AfterCloseCommandsNoLongerReachTheHost) {
  SetMachineLibPath(RecordingLibraryFolder());
  plugin::IGuiPlugin& plugin = ReadyPlugin(Project("ATmega328P", "blink.elf", "/proj/"));
  EXPECT_EQ(plugin.Close(), com::S_OK);
  // Close must give up every reference the plug-in took on the host object, or the host could not
  // free it.
  EXPECT_EQ(host().HostObjectReferencesHeldByOthers(), 0u);
  // A closed plug-in still carries out the command through the library; only the notification is
  // dropped.
  Run(3);
  EXPECT_EQ(host().host_object().notifications(), 0);
  EXPECT_THAT(RecordedCalls(), ElementsAre("load", "QuickReadEEPROM(\"ATmega328P\")", "unload"));
}

}  // namespace
}  // namespace flashet::test
