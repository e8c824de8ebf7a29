// Where the install directory comes from: the environment, then the user's registry, then the
// folder of the running code; never the working folder.
#include "platform/libpath.h"
#include "platform/registry_fallback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/platform/registry_fixture.h"

namespace flashet::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ../lib/flashet/ next to the folder of this test program.
std::string InstallDirectoryOfThisProgram() {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  return (program.parent_path().parent_path() / "lib" / "flashet").string() + "/";
}

struct Setting {
  const char* label;
  std::optional<std::string> environment;
  std::optional<std::string> registry;  // the LibPath string value
  std::optional<std::string> expected;  // absent: the install directory
};

const Setting kSettings[] = {
    {"EnvironmentBeatsRegistry", "/from/env/", "/from/registry/", "/from/env/"},
    {"EnvironmentGetsItsSlash", "/from/env", std::nullopt, "/from/env/"},
    {"RegistryWhenNoEnvironment", std::nullopt, "/from/registry/", "/from/registry/"},
    {"RegistryGetsItsSlash", std::nullopt, "/from/registry", "/from/registry/"},
    {"EmptyEnvironmentPassedOver", "", "/from/registry/", "/from/registry/"},
    {"RelativeEnvironmentPassedOver", "lib/flashet/", "/from/registry/", "/from/registry/"},
    {"DotEnvironmentPassedOver", ".", "/from/registry/", "/from/registry/"},
    {"InstallDirectoryLast", std::nullopt, std::nullopt, std::nullopt},
    {"EmptyRegistryPassedOver", std::nullopt, "", std::nullopt},
    {"RelativeRegistryPassedOver", std::nullopt, "hidport", std::nullopt},
    {"WindowsStyleRegistryPassedOver", std::nullopt, "C:\\Program Files\\Flashet\\", std::nullopt},
    {"NothingUsableAnywhere", "./", ".", std::nullopt},
};

// Cases show by their label in test output.
void PrintTo(const Setting& entry, std::ostream* out) { *out << entry.label; }

class LibPathTest : public RegistryTest, public ::testing::WithParamInterface<Setting> {};

TEST_P(LibPathTest, FollowsTheOrderAndEndsWithASlash) {
  const Setting& setting = GetParam();
  const ScopedEnv environment("FLASHET_LIBPATH", setting.environment);
  if (setting.registry) {
    RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2")
        .WriteString("LibPath", *setting.registry);
  }
  const std::string resolved = ResolveLibPath();
  EXPECT_EQ(resolved, setting.expected.value_or(InstallDirectoryOfThisProgram()));
  EXPECT_THAT(resolved, StartsWith("/"));
  EXPECT_THAT(resolved, EndsWith("/"));
}

INSTANTIATE_TEST_SUITE_P(Platform, LibPathTest, ::testing::ValuesIn(kSettings),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

TEST_F(RegistryTest, LibPathOfAnotherTypeOrKeyIsPassedOver) {
  const ScopedEnv environment("FLASHET_LIBPATH", std::nullopt);
  RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2").WriteInteger("LibPath", 1);
  RegistryKey::Create(RegistryRoot::kLocalMachine, "Software\\Tarvel\\TarvelAVRProg2")
      .WriteString("LibPath", "/machine/");
  RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\TarvelAVRLib").WriteString("LibPath", "/plugin/");
  EXPECT_EQ(ResolveLibPath(), InstallDirectoryOfThisProgram());
}

TEST_F(RegistryTest, LibPathIsNeverTheWorkingFolder) {
  // A planted transport in the working folder must never be what the path leads to.
  const TempDir working;
  std::filesystem::create_directories(working.path() / "hidport");
  std::ofstream(working.file("hidport/hidport.so")) << "planted";
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(working.path());
  const ScopedEnv environment("FLASHET_LIBPATH", "");
  RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2").WriteString("LibPath", "");
  const std::string resolved = ResolveLibPath();
  std::filesystem::current_path(previous);

  EXPECT_EQ(resolved, InstallDirectoryOfThisProgram());
  EXPECT_NE(std::filesystem::weakly_canonical(resolved), std::filesystem::canonical(working.path()));
}

TEST_F(RegistryTest, LibPathFromInsideASharedLibraryIsThatLibrarysFolder) {
  const ScopedEnv environment("FLASHET_LIBPATH", std::nullopt);
  const DynamicLibrary probe(FLASHET_LIBPATH_PROBE_LIBRARY);
  const auto resolve = probe.ResolveAs<int (*)(char*, int)>("FlashetProbeLibPath");
  char buffer[4096];
  ASSERT_GT(resolve(buffer, sizeof buffer), 0);
  const std::string expected =
      std::filesystem::canonical(FLASHET_LIBPATH_PROBE_LIBRARY).parent_path().string() + "/";
  EXPECT_EQ(std::string(buffer), expected);

  // The registry still comes before the library's own folder.
  RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Tarvel\\TarvelAVRProg2")
      .WriteString("LibPath", "/from/registry");
  ASSERT_GT(resolve(buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer), "/from/registry/");
}

// No program stops on a damaged store: it says so in one line and uses its install directory.
TEST_F(RegistryTest, AMalformedUserHiveIsReportedAndPassedOver) {
  const ScopedEnv environment("FLASHET_LIBPATH", std::nullopt);
  PutFile(UserHive(), "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Tarvel\\TarvelAVRProg2]\n\"LibPath\"=/x/\n");
  static std::vector<std::string> lines;
  SetStoreProblemReporter([](void*, const std::string& line) { lines.push_back(line); }, nullptr);
  std::string resolved;
  ASSERT_NO_THROW(resolved = ResolveLibPath());
  EXPECT_NE(resolved, "/x/");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr(UserHive() + ":3: "));
  SetStoreProblemReporter(nullptr, nullptr);
  // The environment alone needs no registry.
  const ScopedEnv portable("FLASHET_LIBPATH", "/portable/");
  EXPECT_EQ(ResolveLibPath(), "/portable/");
}

}  // namespace
}  // namespace flashet::test
