// The window's setting accessors against a real registry store in a private folder: what a
// reader gives for missing, mistyped and unreadable values, and that each write is on disk at
// once, where a second key (another program) sees it.
#include "gui/reg_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "platform/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace flashet::gui {
namespace {

class RegSettingsTest : public ::testing::Test {
 protected:
  // Each call makes a key object of its own, so what a test writes or reads through it does not
  // pass through the accessors under test.
  RegistryKey Key() const {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, kWindowSettingsKey);
  }
  // Overwrites the store's file with text that does not parse. The stream creates no folders, so
  // the registry folder has to exist before the call.
  void BreakStore() const {
    std::ofstream(RegistryHiveFile(RegistryRoot::kCurrentUser)) << "not a registry file\n";
  }

  // The order of these two members matters: registry_ takes its path from dir_, so dir_ has to be
  // built first. They are destroyed in reverse, the variable's guard before the folder.
  test::TempDir dir_;
  test::ScopedEnv registry_{"FLASHET_REGISTRY_DIR", dir_.file("registry")};
};

TEST_F(RegSettingsTest, ValueNamesCarryTheNumberWithoutLeadingZeros) {
  EXPECT_EQ(SettingValueName(1), "GUISetting1");
  EXPECT_EQ(SettingValueName(62), "GUISetting62");
}

TEST_F(RegSettingsTest, MissingValuesGiveTheDefaultButAMissingTextIsEmpty) {
  EXPECT_TRUE(ReadBoolSetting(64, true));
  EXPECT_EQ(ReadIntSetting(21, 3), 3);
  // The text reader ignores its default for a missing value: "0" is passed and "" comes back. The
  // default counts only for a value of the wrong type or an unreadable store.
  EXPECT_EQ(ReadStrSetting(62, "0"), "");
}

TEST_F(RegSettingsTest, ValuesOfTheOtherTypeGiveTheDefault) {
  // The text "1" is not converted: the integer reader gives its default 9, not 1, and the boolean
  // reader gives false.
  Key().WriteString("GUISetting1", "1");
  Key().WriteInteger("GUISetting41", 7);
  EXPECT_FALSE(ReadBoolSetting(1, false));
  EXPECT_EQ(ReadIntSetting(1, 9), 9);
  EXPECT_EQ(ReadStrSetting(41, "fallback"), "fallback");
}

TEST_F(RegSettingsTest, AnyNonZeroIntegerReadsAsTrue) {
  Key().WriteInteger("GUISetting2", 5);
  Key().WriteInteger("GUISetting3", 0);
  // Each default is the opposite of the expected result, so the answer can come only from the
  // stored integer.
  EXPECT_TRUE(ReadBoolSetting(2, false));
  EXPECT_FALSE(ReadBoolSetting(3, true));
}

TEST_F(RegSettingsTest, WritesAreStoredWithTheirTypesAndSeenByAnotherKey) {
  WriteBoolSetting(60, true);
  WriteIntSetting(50, -1);
  WriteStrSetting(62, "1234ABCE");
  const RegistryKey other = Key();
  // A boolean is stored as the integer 1, and -1 keeps its sign on the way through the store.
  EXPECT_EQ(other.ReadInteger("GUISetting60"), 1);
  EXPECT_EQ(other.ReadInteger("GUISetting50"), -1);
  EXPECT_EQ(other.ReadString("GUISetting62"), "1234ABCE");
  EXPECT_EQ(ReadStrSetting(62, ""), "1234ABCE");
  EXPECT_EQ(ReadIntSetting(50, 0), -1);
}

TEST_F(RegSettingsTest, ReadingCreatesTheKey) {
  ReadIntSetting(21, 3);
  // Checked with Open, which returns an empty optional for a missing key. Key() would not do here,
  // because it calls Create and would make the key itself.
  EXPECT_TRUE(RegistryKey::Open(RegistryRoot::kCurrentUser, kWindowSettingsKey).has_value());
}

TEST_F(RegSettingsTest, AnUnreadableStoreGivesDefaultsAndRefusesWrites) {
  std::filesystem::create_directories(dir_.file("registry"));
  BreakStore();
  EXPECT_TRUE(ReadBoolSetting(64, true));
  EXPECT_EQ(ReadIntSetting(21, 3), 3);
  // Unlike a missing text, a text in an unreadable store does give the default.
  EXPECT_EQ(ReadStrSetting(62, "kept"), "kept");
  // Readers fall back without an error, but a write has to throw, so the caller learns that the
  // value was not stored.
  EXPECT_THROW(WriteStrSetting(62, "00000001"), Error);
}

}  // namespace
}  // namespace flashet::gui
