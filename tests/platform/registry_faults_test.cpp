// A hive the store cannot trust: malformed text, or a file the user may only read. Such a
// hive is reported, with its path and line, and never replaced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/error.h"
#include "platform/registry.h"
#include "tests/platform/registry_fixture.h"
#include "tests/platform/unprivileged.h"

namespace flashet::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct MalformedHive {
  const char* label;
  std::string text;
  int line;
  const char* reason;
};

const MalformedHive kMalformedHives[] = {
    {"WrongHeader", "REGEDIT5\n[HKEY_CURRENT_USER\\S]\n", 1, "REGEDIT4"},
    {"ValueBeforeKey", "REGEDIT4\n\n\"A\"=\"x\"\n", 3, "before the first key"},
    {"UnterminatedText", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"open\n", 3, "closing double quote"},
    {"UnknownEscape", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"tab\\t\"\n", 3, "unknown escape"},
    {"BinaryValue", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=hex:01,02\n", 3, "only text and dword"},
    {"LongDword", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=dword:000000001\n", 3, "1 to 8"},
    {"NonHexDword", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=dword:0000002g\n", 3, "1 to 8"},
    {"TextAfterValue", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"x\" y\n", 3, "after the value"},
    {"MissingEquals", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\" \"x\"\n", 3, "'='"},
    {"OpenKeyLine", "REGEDIT4\n[HKEY_CURRENT_USER\\S\n", 2, "']'"},
    {"EmptyKeyName", "REGEDIT4\n[HKEY_CURRENT_USER\\\\S]\n", 2, "empty name"},
    {"ForeignRoot", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\S]\n", 2, "does not belong"},
    {"KeyRemoval", "REGEDIT4\n[-HKEY_CURRENT_USER\\S]\n", 2, "removals"},
    {"ValueRemoval", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=-\n", 3, "removals"},
    {"DuplicateValue", "REGEDIT4\n[HKEY_CURRENT_USER\\S]\n\"A\"=\"1\"\n\"a\"=dword:00000001\n", 4, "twice"},
    {"StrayText", "REGEDIT4\r\n[HKEY_CURRENT_USER\\S]\r\n\r\n\r\nLibPath=/x\r\n", 5, "unexpected text"},
};

// Cases show by their label in test output.
void PrintTo(const MalformedHive& entry, std::ostream* out) { *out << entry.label; }

class MalformedHiveTest : public RegistryTest, public ::testing::WithParamInterface<MalformedHive> {};

TEST_P(MalformedHiveTest, IsReportedWithPathAndLineAndNeverOverwritten) {
  const MalformedHive& hive = GetParam();
  PutFile(UserHive(), hive.text);
  const std::string where = UserHive() + ":" + std::to_string(hive.line) + ": ";
  const auto expect_report = [&](const std::function<void()>& action, const char* what) {
    try {
      action();
      ADD_FAILURE() << what << " did not report the malformed hive";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), StartsWith(where)) << what;
      EXPECT_THAT(error.what(), HasSubstr(hive.reason)) << what;
    }
  };
  expect_report([] { RegistryKey::Open(RegistryRoot::kCurrentUser, "S"); }, "Open");
  expect_report([] { RegistryKey::Create(RegistryRoot::kCurrentUser, "S\\New"); }, "Create");
  const RegistryKey root = *RegistryKey::Open(RegistryRoot::kCurrentUser, "");
  expect_report([&] { root.ReadString("A"); }, "ReadString");
  expect_report([&] { root.WriteInteger("A", 1); }, "WriteInteger");
  expect_report([&] { root.WriteString("B", "x"); }, "WriteString");
  expect_report([&] { root.DeleteValue("A"); }, "DeleteValue");
  expect_report([] { DeleteRegistryKeyTree(RegistryRoot::kCurrentUser, "S"); }, "DeleteRegistryKeyTree");

  EXPECT_EQ(FileText(UserHive()), hive.text);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "user.reg" || name == "user.reg.lock") << "left behind: " << name;
  }
  // The other hive is not affected.
  RegistryKey::Create(RegistryRoot::kLocalMachine, "S").WriteInteger("A", 1);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kLocalMachine, "S")->ReadInteger("A"), 1);
}

INSTANTIATE_TEST_SUITE_P(Registry, MalformedHiveTest, ::testing::ValuesIn(kMalformedHives),
                         [](const auto& test_case) { return std::string(test_case.param.label); });

TEST_F(RegistryTest, AnEmptyFileIsAnEmptyHive) {
  PutFile(UserHive(), "");
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kCurrentUser, "S").has_value());
  RegistryKey::Create(RegistryRoot::kCurrentUser, "S").WriteInteger("A", 5);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, "S")->ReadInteger("A"), 5);
}

// A machine hive owned by the administrator: a user reads it but cannot change it.
TEST_F(RegistryTest, AHiveTheUserMayOnlyReadStillReadsAndRefusesWritesByName) {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib");
  key.WriteString("LibPath", "/usr/lib/flashet/");
  std::filesystem::permissions(folder_.path(), std::filesystem::perms(0755));
  chmod(MachineHive().c_str(), 0644);
  const std::string before = FileText(MachineHive());

  const ChildOutcome reads = RunWithoutPrivileges([] {
    const std::optional<RegistryKey> opened = RegistryKey::Open(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib");
    if (!opened || opened->ReadString("LibPath") != "/usr/lib/flashet/") throw Error("read back wrong");
    // Opening an existing key "with create" and finding nothing to delete need no write.
    RegistryKey::Create(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib");
    if (opened->DeleteValue("Missing")) throw Error("deleted a missing value");
  });
  EXPECT_TRUE(reads.finished) << reads.error_text;

  const ChildOutcome write = RunWithoutPrivileges([] {
    RegistryKey::Open(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib")->WriteString("LibPath", "/evil/");
  });
  EXPECT_FALSE(write.finished);
  EXPECT_THAT(write.error_text, StartsWith(MachineHive() + ": "));
  EXPECT_THAT(write.error_text, HasSubstr("Permission denied"));

  const ChildOutcome create = RunWithoutPrivileges([] { RegistryKey::Create(RegistryRoot::kLocalMachine, "New"); });
  EXPECT_FALSE(create.finished);
  EXPECT_THAT(create.error_text, StartsWith(MachineHive() + ": "));
  EXPECT_EQ(FileText(MachineHive()), before);
}

}  // namespace
}  // namespace flashet::test
