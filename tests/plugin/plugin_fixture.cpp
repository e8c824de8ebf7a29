/*
 * Prepares the surroundings of a plug-in test and drives the plug-in through a host built on first
 * use. The constructor points the registry and the call log into the test's own folder before a
 * host exists, so what host() later starts works under those settings. ReadyPlugin opens the
 * project, registers, creates and initialises, in that order. Run needs a plug-in already created
 * that way, and RecordedCalls reads back the log.
 */
#include "tests/plugin/plugin_fixture.h"

#include <fstream>

#include "platform/registry.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"

namespace flashet::test {

Written CaptureOutput(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  action();
  Written written;
  written.out = ::testing::internal::GetCapturedStdout();
  written.err = ::testing::internal::GetCapturedStderr();
  return written;
}

// dir_ is declared before the variables, so its paths can be used here. host_ is declared last and
// so destroyed first, while the variables and the folder still stand.
PluginTest::PluginTest()
    : registry_("FLASHET_REGISTRY_DIR", dir_.file("registry")),
      headless_("FLASHET_HEADLESS", "1"),
      recorded_calls_("FLASHET_RECORDED_CALLS", dir_.file("calls.log")),
      no_libpath_override_("FLASHET_LIBPATH", std::nullopt) {}

std::string PluginTest::StagedPlugin() {
  return RealLibPath() + "plugin/AvrPluginTarvel_AVR_programmer.so";
}
std::string PluginTest::RecordingLibraryFolder() { return FLASHET_RECORDING_LIBRARY_DIR "/"; }
std::string PluginTest::IncompleteLibraryFolder() { return FLASHET_INCOMPLETE_LIBRARY_DIR "/"; }

idehost::IdeHost& PluginTest::host() {
  if (!host_) host_ = std::make_unique<idehost::IdeHost>(StagedPlugin(), FLASHET_IDE_SETTINGS_MODULE);
  return *host_;
}

plugin::IGuiPlugin& PluginTest::ReadyPlugin(const idehost::ProjectDescription& project) {
  host().OpenProject(project);
  EXPECT_EQ(host().RegisterPlugin(), com::S_OK);
  EXPECT_EQ(host().CreatePlugin(), com::S_OK);
  // EXPECT_EQ lets the function run on, so without this throw the return below would dereference
  // null.
  if (host().plugin() == nullptr) throw std::runtime_error("the plug-in was not created");
  EXPECT_EQ(host().InitPlugin(), com::S_OK);
  return *host().plugin();
}

void PluginTest::SetMachineLibPath(const std::string& folder) const {
  RegistryKey::Create(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib")
      .WriteString("LibPath", folder);
}

Written PluginTest::Run(std::int32_t number) {
  Written written;
  com::HRESULT result = com::E_FAIL;
  written = CaptureOutput([&] { result = host().plugin()->ExecuteCommand(number); });
  EXPECT_EQ(result, com::S_OK) << "command " << number;
  return written;
}

std::vector<std::string> PluginTest::RecordedCalls() const {
  // If no call was logged yet the file cannot be opened, getline fails at once and the result is
  // empty.
  std::ifstream file(dir_.file("calls.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

idehost::ProjectDescription Project(const std::string& part, const std::string& object_file,
                                    const std::string& save_folder) {
  return {idehost::PartDescriptionFor(part), object_file, save_folder};
}

}  // namespace flashet::test
