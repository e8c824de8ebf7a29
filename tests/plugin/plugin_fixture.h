#pragma once
// A test of the plug-in as the IDE uses it: its own registry, the staged plug-in module
// registered and created by class id through the host stand-in, message boxes answered
// headless (their text on standard error), and FlashetLib found where a test puts it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/plugin/host/ide_host.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {

// What a piece of code wrote to standard output and standard error.
struct Written {
  std::string out;
  std::string err;
};
Written CaptureOutput(const std::function<void()>& action);

class PluginTest : public ::testing::Test {
 protected:
  PluginTest();

  static std::string StagedPlugin();
  static std::string RecordingLibraryFolder();   // holds the recording FlashetLib.so
  static std::string IncompleteLibraryFolder();  // holds a FlashetLib.so lacking an export

  idehost::IdeHost& host();
  // Registers, creates and initialises the plug-in; fails the test when a step does.
  plugin::IGuiPlugin& ReadyPlugin(const idehost::ProjectDescription& project = {});
  // LibPath of HKEY_LOCAL_MACHINE\Software\TarvelAVRLib.
  void SetMachineLibPath(const std::string& folder) const;
  // Runs command `number` and gives what it wrote.
  Written Run(std::int32_t number);
  // The lines the recording FlashetLib.so wrote so far.
  std::vector<std::string> RecordedCalls() const;

  TempDir dir_;

 private:
  ScopedEnv registry_;
  ScopedEnv headless_;
  ScopedEnv recorded_calls_;
  ScopedEnv no_libpath_override_;
  std::unique_ptr<idehost::IdeHost> host_;
};

// A project whose part is `part`, object file `object_file`, save folder `save_folder`.
idehost::ProjectDescription Project(const std::string& part, const std::string& object_file,
                                    const std::string& save_folder);

}  // namespace flashet::test
