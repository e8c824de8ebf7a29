// Each case's environment: the settings its program was given, and a registry folder and a
// sysfs root of its own, empty when it starts, that the platform code really uses. Two cases
// of one table each leave a mark in their folders, so a folder shared between them (by a whole
// program, as one folder per program once was) shows in whichever runs second, in one process
// or in two.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/registry.h"
#include "platform/usb_power.h"
#include "tests/support/case_environment.h"

namespace flashet::test {
namespace {

namespace fs = std::filesystem;

struct GivenSetting {
  const char* name;
  const char* value;
};

class SettingsOfTheProgram : public ::testing::TestWithParam<GivenSetting> {};

TEST_P(SettingsOfTheProgram, ReachTheCase) {
  const char* value = std::getenv(GetParam().name);
  ASSERT_NE(value, nullptr) << GetParam().name << " did not reach this case";
  EXPECT_STREQ(value, GetParam().value);
}

// Both of flashet_add_test's settings: the second is the one a split list used to lose.
INSTANTIATE_TEST_SUITE_P(HarnessTests, SettingsOfTheProgram,
                         ::testing::Values(GivenSetting{"FLASHET_HARNESS_FIRST", "first"},
                                           GivenSetting{"FLASHET_HARNESS_SECOND", "second"}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// What the case's folder name must begin with.
std::string CaseFolderPrefix() {
  const ::testing::TestInfo& info = *::testing::UnitTest::GetInstance()->current_test_info();
  std::string label = std::string("flashet-case-") + info.test_suite_name() + "." + info.name();
  for (char& c : label) {
    if (c == '/') c = '_';
  }
  return label + "-";
}

bool IsEmptyFolder(const std::string& path) {
  return fs::is_directory(path) && fs::is_empty(path);
}

class OwnEnvironment : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() { program_registry_ = CaseRegistryDir(); }

  static inline std::string program_registry_;
  // The registry folders of the cases this process ran before.
  static inline std::set<std::string> earlier_registries_;
};

TEST_P(OwnEnvironment, IsEmptyNamedAfterTheCaseAndUsedByThePlatform) {
  const std::string registry = CaseRegistryDir();
  const std::string sysfs = CaseSysfsRoot();

  EXPECT_TRUE(IsEmptyFolder(registry)) << registry << " holds another case's files";
  EXPECT_TRUE(IsEmptyFolder(sysfs)) << sysfs;
  const std::string folder = fs::path(registry).parent_path().filename().string();
  EXPECT_EQ(folder.rfind(CaseFolderPrefix(), 0), 0u) << registry;
  EXPECT_EQ(fs::path(sysfs).parent_path(), fs::path(registry).parent_path());
  EXPECT_NE(registry, program_registry_);
  EXPECT_EQ(earlier_registries_.count(registry), 0u);
  for (const std::string& earlier : earlier_registries_) {
    EXPECT_FALSE(fs::exists(earlier)) << "an earlier case's folder outlived it: " << earlier;
  }

  // The store and the USB devices the programs see are these, not the user's or the machine's.
  EXPECT_EQ(RegistryHiveFile(RegistryRoot::kCurrentUser), registry + "/user.reg");
  EXPECT_EQ(UsbSysfsRoot(), sysfs);
  EXPECT_TRUE(ProgrammerUsbDevices(UsbSysfsRoot()).empty());

  std::ofstream(registry + "/" + GetParam() + ".mark") << GetParam();
  std::ofstream(sysfs + "/" + GetParam() + ".mark") << GetParam();
  earlier_registries_.insert(registry);
}

INSTANTIATE_TEST_SUITE_P(HarnessTests, OwnEnvironment, ::testing::Values("first", "second"),
                         [](const auto& case_info) { return std::string(case_info.param); });

}  // namespace
}  // namespace flashet::test
