// The registry store through its public key API, with both hives in a private folder.
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/platform/registry_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kSettingsKey = "Software\\Tarvel\\TarvelAVRProg2";

TEST_F(RegistryTest, ValuesOfBothTypesSurviveAFreshOpen) {
  const struct {
    const char* name;
    std::int32_t value;
    const char* in_file;
  } integers[] = {
      {"GUISetting21", 3, "\"GUISetting21\"=dword:00000003"},
      {"Negative", -1, "\"Negative\"=dword:ffffffff"},
      {"Lowest", INT32_MIN, "\"Lowest\"=dword:80000000"},
      {"Highest", INT32_MAX, "\"Highest\"=dword:7fffffff"},
  };
  const RegistryKey written = RegistryKey::Create(RegistryRoot::kCurrentUser, kSettingsKey);
  written.WriteString("LibPath", "/usr/lib/flashet/");
  written.WriteString("Empty", "");
  for (const auto& entry : integers) written.WriteInteger(entry.name, entry.value);

  const std::optional<RegistryKey> read = RegistryKey::Open(RegistryRoot::kCurrentUser, kSettingsKey);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->ReadString("LibPath"), "/usr/lib/flashet/");
  EXPECT_EQ(read->ReadString("Empty"), "");
  const std::string text = FileText(UserHive());
  EXPECT_THAT(text, StartsWith("REGEDIT4\n"));
  EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\Software\\Tarvel\\TarvelAVRProg2]\n"));
  EXPECT_THAT(text, HasSubstr("\"LibPath\"=\"/usr/lib/flashet/\"\n"));
  for (const auto& entry : integers) {
    EXPECT_EQ(read->ReadInteger(entry.name), entry.value) << entry.name;
    EXPECT_THAT(text, HasSubstr(std::string(entry.in_file) + "\n")) << entry.name;
  }
}

TEST_F(RegistryTest, AValueOfTheOtherTypeReadsAsAbsent) {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kSettingsKey);
  key.WriteInteger("Number", 42);
  key.WriteString("Text", "42");
  EXPECT_EQ(key.ReadString("Number"), std::nullopt);
  EXPECT_EQ(key.ReadInteger("Text"), std::nullopt);

  // Writing the other type replaces the value, type and all.
  key.WriteInteger("Text", 7);
  EXPECT_EQ(key.ReadInteger("Text"), 7);
  EXPECT_EQ(key.ReadString("Text"), std::nullopt);
  EXPECT_THAT(key.ValueNames(), ElementsAre("Number", "Text"));
}

TEST_F(RegistryTest, MissingKeysAndValuesAreAbsentAndReadingWritesNothing) {
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kCurrentUser, kSettingsKey).has_value());
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib").has_value());
  EXPECT_FALSE(DeleteRegistryKeyTree(RegistryRoot::kCurrentUser, kSettingsKey));
  EXPECT_FALSE(std::filesystem::exists(UserHive()));
  EXPECT_FALSE(std::filesystem::exists(MachineHive()));

  // The root always exists, even before its hive does.
  const std::optional<RegistryKey> root = RegistryKey::Open(RegistryRoot::kCurrentUser, "");
  ASSERT_TRUE(root.has_value());
  EXPECT_TRUE(root->SubkeyNames().empty());

  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kSettingsKey);
  EXPECT_EQ(key.ReadString("LibPath"), std::nullopt);
  EXPECT_EQ(key.ReadInteger("GUISetting1"), std::nullopt);
  key.WriteInteger("GUISetting1", 1);
  EXPECT_TRUE(key.DeleteValue("GUISetting1"));
  EXPECT_FALSE(key.DeleteValue("GUISetting1"));
  EXPECT_EQ(key.ReadInteger("GUISetting1"), std::nullopt);
}

TEST_F(RegistryTest, SubkeysAreListedOnceInCaseBlindOrderWithTheirParents) {
  for (const char* path : {"Software\\Tarvel\\b", "Software\\Tarvel\\C", "Software\\Tarvel\\b\\deep",
                           "Software\\Tarvel\\a", "Software\\Tarvel\\b c", "Software\\Other"}) {
    RegistryKey::Create(RegistryRoot::kCurrentUser, path);
  }
  const std::optional<RegistryKey> tarvel = RegistryKey::Open(RegistryRoot::kCurrentUser, "Software\\Tarvel");
  ASSERT_TRUE(tarvel.has_value());
  EXPECT_THAT(tarvel->SubkeyNames(), ElementsAre("a", "b", "b c", "C"));
  EXPECT_THAT(RegistryKey::Open(RegistryRoot::kCurrentUser, "")->SubkeyNames(), ElementsAre("Software"));
  EXPECT_THAT(RegistryKey::Open(RegistryRoot::kCurrentUser, "software")->SubkeyNames(),
              ElementsAre("Other", "Tarvel"));
}

TEST_F(RegistryTest, RemovingAKeyTreeTakesItsSubkeysAndValuesButNoSiblings) {
  const RegistryKey doomed = RegistryKey::Create(RegistryRoot::kClassesRoot, "CLSID\\{AD69}\\InprocServer32");
  doomed.WriteString("", "/opt/plugin.so");
  doomed.WriteString("ThreadingModel", "Apartment");
  // Siblings whose names begin with the removed key's name must stay.
  RegistryKey::Create(RegistryRoot::kClassesRoot, "CLSID\\{AD69}x").WriteInteger("Kept", 1);
  RegistryKey::Create(RegistryRoot::kClassesRoot, "CLSID\\{AD69} copy");

  EXPECT_TRUE(DeleteRegistryKeyTree(RegistryRoot::kClassesRoot, "clsid\\{ad69}"));
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kClassesRoot, "CLSID\\{AD69}").has_value());
  EXPECT_FALSE(RegistryKey::Open(RegistryRoot::kClassesRoot, "CLSID\\{AD69}\\InprocServer32").has_value());
  EXPECT_EQ(doomed.ReadString(""), std::nullopt);
  const std::optional<RegistryKey> clsid = RegistryKey::Open(RegistryRoot::kClassesRoot, "CLSID");
  ASSERT_TRUE(clsid.has_value());
  EXPECT_THAT(clsid->SubkeyNames(), ElementsAre("{AD69} copy", "{AD69}x"));
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kClassesRoot, "CLSID\\{AD69}x")->ReadInteger("Kept"), 1);
  EXPECT_FALSE(DeleteRegistryKeyTree(RegistryRoot::kClassesRoot, "CLSID\\{AD69}"));
  EXPECT_THROW(DeleteRegistryKeyTree(RegistryRoot::kClassesRoot, ""), Error);

  // A key recreated after removal starts empty.
  EXPECT_TRUE(RegistryKey::Create(RegistryRoot::kClassesRoot, "CLSID\\{AD69}").ValueNames().empty());
}

TEST_F(RegistryTest, QuotesBackslashesAndLineBreaksInNamesAndTextsRoundTrip) {
  const struct {
    std::string name;
    std::string text;
  } cases[] = {
      {"Quote\"d", "say \"hi\""},
      {"back\\slash", "C:\\dir\\"},
      {"", "the default value"},
      {"@", "a name that is an at sign"},
      {"ends in a backslash\\", "\\"},
      {"multi\nline", "a\r\nb\n"},
      {"eq=[x]", "]\"=dword:00000001"},
      {"zero", std::string("a\0b", 3)},
      {"utf-8 \xc5\x91", "\xc3\xbc\xc3\xaf"},
      {";not a comment", " leading and trailing blanks "},
  };
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, "Software\\Escapes");
  for (const auto& entry : cases) key.WriteString(entry.name, entry.text);
  for (const auto& entry : cases) EXPECT_EQ(key.ReadString(entry.name), entry.text) << entry.name;
  EXPECT_EQ(key.ValueNames().size(), std::size(cases));

  const std::string text = FileText(UserHive());
  EXPECT_THAT(text, HasSubstr("\n\"Quote\\\"d\"=\"say \\\"hi\\\"\"\n"));
  EXPECT_THAT(text, HasSubstr("\n\"back\\\\slash\"=\"C:\\\\dir\\\\\"\n"));
  EXPECT_THAT(text, HasSubstr("\n@=\"the default value\"\n"));
  EXPECT_THAT(text, HasSubstr("\n\"@\"=\"a name that is an at sign\"\n"));
}

TEST_F(RegistryTest, ReadsAFileWrittenByHandWithCrLfCommentsAndOtherCase) {
  PutFile(UserHive(),
          "REGEDIT4\r\n\r\n; written by hand\r\n[HKEY_CURRENT_USER\\Software\\Tarvel\\TarvelAVRProg2]\r\n"
          "\"LibPath\"=\"/opt/flashet/\"\r\n\"GUISetting21\"=dword:0000002A\r\n"
          "  \"GUISetting50\"=dword:ffffffff  \r\n");
  const std::optional<RegistryKey> key =
      RegistryKey::Open(RegistryRoot::kCurrentUser, "SOFTWARE\\tarvel\\tarvelavrprog2");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->ReadString("libpath"), "/opt/flashet/");
  EXPECT_EQ(key->ReadInteger("GUISETTING21"), 42);
  EXPECT_EQ(key->ReadInteger("GUISetting50"), -1);
  // The parents of a key exist even when the file has no section for them.
  EXPECT_TRUE(RegistryKey::Open(RegistryRoot::kCurrentUser, "Software\\Tarvel").has_value());
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheCaseFirstGiven) {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, kSettingsKey);
  key.WriteString("LibPath", "/a/");
  key.WriteString("LIBPATH", "/b/");
  EXPECT_THAT(key.ValueNames(), ElementsAre("LibPath"));
  EXPECT_EQ(key.ReadString("libpath"), "/b/");
  RegistryKey::Create(RegistryRoot::kCurrentUser, "software\\TARVEL\\Extra");
  EXPECT_THAT(RegistryKey::Open(RegistryRoot::kCurrentUser, "Software")->SubkeyNames(),
              ElementsAre("Tarvel"));
}

TEST_F(RegistryTest, KeyPathsWithEmptyOrUnprintableNamesAreRefused) {
  for (const char* path : {"Software\\\\Tarvel", "\\\\\\", "Soft\nware", "Tab\there", "a\\\x7f"}) {
    EXPECT_THROW(RegistryKey::Create(RegistryRoot::kCurrentUser, path), Error) << path;
    EXPECT_THROW(RegistryKey::Open(RegistryRoot::kCurrentUser, path), Error) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(UserHive()));
  // One leading or trailing separator is tolerated, as the classic registry class does.
  RegistryKey::Create(RegistryRoot::kCurrentUser, "\\Software\\Tarvel\\").WriteInteger("X", 1);
  EXPECT_EQ(RegistryKey::Open(RegistryRoot::kCurrentUser, "Software\\Tarvel")->ReadInteger("X"), 1);
}

TEST_F(RegistryTest, EachRootKeepsItsOwnKeysAndTheMachineRootsShareOneFile) {
  const RegistryRoot roots[] = {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine,
                                RegistryRoot::kClassesRoot};
  for (const RegistryRoot root : roots) {
    RegistryKey::Create(root, "Software\\Same").WriteString("Root", std::string(RegistryRootName(root)));
  }
  for (const RegistryRoot root : roots) {
    EXPECT_EQ(RegistryKey::Open(root, "Software\\Same")->ReadString("Root"), RegistryRootName(root));
  }
  EXPECT_EQ(RegistryHiveFile(RegistryRoot::kCurrentUser), UserHive());
  EXPECT_EQ(RegistryHiveFile(RegistryRoot::kLocalMachine), MachineHive());
  EXPECT_EQ(RegistryHiveFile(RegistryRoot::kClassesRoot), MachineHive());
  EXPECT_THAT(FileText(UserHive()), Not(HasSubstr("HKEY_LOCAL_MACHINE")));
  EXPECT_THAT(FileText(MachineHive()), HasSubstr("[HKEY_CLASSES_ROOT\\Software\\Same]"));
  EXPECT_THAT(FileText(MachineHive()), HasSubstr("[HKEY_LOCAL_MACHINE\\Software\\Same]"));
}

TEST(RegistryLocation, HivesLiveInTheConfigAndSystemFoldersUnlessMoved) {
  const struct {
    std::optional<std::string> moved, xdg, home;
    std::string user_hive, machine_hive;
  } cases[] = {
      {std::nullopt, "/xdg", "/home/u", "/xdg/flashet/user.reg", "/etc/flashet/machine.reg"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/flashet/user.reg", "/etc/flashet/machine.reg"},
      {std::nullopt, "relative/xdg", "/home/u", "/home/u/.config/flashet/user.reg", "/etc/flashet/machine.reg"},
      {std::nullopt, "", "/home/u", "/home/u/.config/flashet/user.reg", "/etc/flashet/machine.reg"},
      {"/tmp/reg", "/xdg", "/home/u", "/tmp/reg/user.reg", "/tmp/reg/machine.reg"},
      {"", "/xdg", "/home/u", "/xdg/flashet/user.reg", "/etc/flashet/machine.reg"},
  };
  for (const auto& entry : cases) {
    const ScopedEnv moved("FLASHET_REGISTRY_DIR", entry.moved);
    const ScopedEnv xdg("XDG_CONFIG_HOME", entry.xdg);
    const ScopedEnv home("HOME", entry.home);
    EXPECT_EQ(RegistryHiveFile(RegistryRoot::kCurrentUser), entry.user_hive) << entry.user_hive;
    EXPECT_EQ(RegistryHiveFile(RegistryRoot::kLocalMachine), entry.machine_hive) << entry.user_hive;
  }
}

}  // namespace
}  // namespace flashet::test
