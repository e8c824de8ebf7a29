// A damaged settings store never stops a program: it is told apart from a sound one and from
// one without read rights, set aside with its bytes by the window only, and every other reader
// (the install directory's lookup, and through it FlashetCmd and flashet-sim) says so in one
// line and goes on with defaults.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/libpath.h"
#include "platform/registry.h"
#include "platform/registry_fallback.h"
#include "tests/platform/registry_fixture.h"
#include "tests/platform/unprivileged.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kGarbage = "this is no settings store\n";
const std::string kBinary("\x7f" "ELF\x02\x01\x01\x00\x00\xff\xfe", 11);

struct Store {
  std::string name;
  std::string text;  // empty: a folder stands in the store's place
  StoreCondition condition;
};

class StoreConditionTest : public RegistryTest, public ::testing::WithParamInterface<Store> {};

TEST_P(StoreConditionTest, IsToldApart) {
  if (GetParam().name == "Folder") {
    fs::create_directory(UserHive());
  } else if (GetParam().name != "Missing") {
    PutFile(UserHive(), GetParam().text);
  }
  const StoreCheck check = CheckUserStore();
  EXPECT_EQ(check.condition, GetParam().condition);
  EXPECT_EQ(check.file, UserHive());
  EXPECT_EQ(check.reason.empty(), GetParam().condition == StoreCondition::kSound) << check.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreConditionTest,
    ::testing::Values(Store{"Missing", "", StoreCondition::kSound},
                      Store{"Sound", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"a\"=\"b\"\n", StoreCondition::kSound},
                      Store{"Garbage", kGarbage, StoreCondition::kDamaged},
                      Store{"Binary", kBinary, StoreCondition::kDamaged},
                      Store{"Folder", "", StoreCondition::kDamaged}),
    [](const auto& test_case) { return test_case.param.name; });

class DamagedStoreTest : public RegistryTest {};

TEST_F(DamagedStoreTest, SettingAsideKeepsTheBytesBesideTheStoreAndNeverOverwrites) {
  PutFile(UserHive(), kBinary);
  const std::string first = SetDamagedStoreAside(UserHive());
  EXPECT_FALSE(fs::exists(UserHive()));
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(UserHive()).parent_path());
  EXPECT_THAT(first, HasSubstr("user.reg.damaged-"));
  EXPECT_EQ(FileText(first), kBinary);
  // A second damaged store within the same second gets a name of its own.
  PutFile(UserHive(), kGarbage);
  const std::string second = SetDamagedStoreAside(UserHive());
  EXPECT_NE(second, first);
  EXPECT_EQ(FileText(first), kBinary);
  EXPECT_EQ(FileText(second), kGarbage);
  EXPECT_EQ(CheckUserStore().condition, StoreCondition::kSound);
}

TEST_F(DamagedStoreTest, AStoreWithoutReadRightsIsUnreadableNotDamaged) {
  fs::permissions(folder_.path(), fs::perms(0755));
  PutFile(UserHive(), "REGEDIT4\n");
  chmod(UserHive().c_str(), 0600);
  const ChildOutcome outcome = RunWithoutPrivileges([&] {
    if (CheckUserStore().condition != StoreCondition::kUnreadable) throw Error("not unreadable");
  });
  EXPECT_TRUE(outcome.finished) << outcome.error_text;
}

std::vector<std::string> g_lines;
void Collect(void* /*context*/, const std::string& line) { g_lines.push_back(line); }

// The reporter is process-wide and says its line once per process: one case holds the whole
// story.
TEST_F(DamagedStoreTest, TheInstallDirectoryLookupGoesOnWithDefaultsAndSaysSoOnce) {
  const ScopedEnv no_libpath("FLASHET_LIBPATH", std::nullopt);
  SetStoreProblemReporter(&Collect, nullptr);
  PutFile(UserHive(), kGarbage);
  std::string first;
  ASSERT_NO_THROW(first = ResolveLibPath());
  EXPECT_FALSE(first.empty());
  EXPECT_NO_THROW(ResolveLibPath());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], "The settings store " + UserHive() + " is damaged (" + UserHive() +
                            ":1: the first line must be REGEDIT4); the defaults are used.");
  EXPECT_EQ(FileText(UserHive()), kGarbage) << "only the window sets a store aside";
  // Any other fault of a read still reaches the caller.
  PutFile(UserHive(), "REGEDIT4\n");
  EXPECT_THROW(ReadUserStoreOr(0, []() -> int { throw Error("another fault"); }), Error);
  SetStoreProblemReporter(nullptr, nullptr);
}

// The programs themselves, from the staged install tree, with no FLASHET_LIBPATH: the store is
// where they would read the install directory from.
class DamagedStoreProgramTest : public RegistryTest {
 protected:
  EnvironmentChanges Environment() const {
    return {{"FLASHET_LIBPATH", std::nullopt}, {"FLASHET_REGISTRY_DIR", folder_.path().string()}};
  }
};

TEST_F(DamagedStoreProgramTest, FlashetSimCreatesItsChipAndSaysOneLine) {
  PutFile(UserHive(), kGarbage);
  const std::string chip = folder_.file("chip");
  const ProcessResult result =
      RunProcess(StagedProgram("flashet-sim"), {"create", chip, "--device", "ATmega328P"}, Environment());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(SplitLines(result.err).size(), 1u) << result.err;
  EXPECT_THAT(result.err, HasSubstr("is damaged ("));
  EXPECT_THAT(result.err, HasSubstr("the defaults are used."));
  EXPECT_TRUE(fs::exists(chip));
  EXPECT_EQ(FileText(UserHive()), kGarbage);
}

TEST_F(DamagedStoreProgramTest, FlashetCmdGoesOnToTheProgrammer) {
  fs::create_directory(UserHive());
  const ProcessResult result = RunProcess(StagedProgram("FlashetCmd"), {"-c", "ATmega328P", "-r"}, Environment());
  const std::vector<std::string> lines = SplitLines(result.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines[0], HasSubstr("is damaged (a folder stands in its place); the defaults are used."));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("settings store") != std::string::npos; }),
            1);
  // It went on to the transport (the real one, which finds no programmer here, or none at all
  // where only part of the tree was built).
  EXPECT_THAT(result.out + result.err,
              ::testing::AnyOf(HasSubstr("Programmer not found!"), HasSubstr("hidport")));
  EXPECT_TRUE(fs::is_directory(UserHive()));
}

}  // namespace
}  // namespace flashet::test
