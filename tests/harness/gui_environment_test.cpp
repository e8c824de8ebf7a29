// A window test program's cases: Qt's offscreen platform and the program's own settings reach
// each one, with no fall-back in the main to hide a setting that got lost on the way.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/case_environment.h"

namespace flashet::test {
namespace {

TEST(GuiHarness, RunsOnTheOffscreenPlatformWithEverySetting) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  ASSERT_NE(platform, nullptr) << "QT_QPA_PLATFORM did not reach this case";
  // The window tests' main adds the screen's size to the platform's options.
  EXPECT_EQ(std::string(platform).rfind("offscreen", 0), 0U) << platform;
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  const char* first = std::getenv("FLASHET_HARNESS_FIRST");
  ASSERT_NE(first, nullptr) << "FLASHET_HARNESS_FIRST did not reach this case";
  EXPECT_STREQ(first, "first");
}

TEST(GuiHarness, CasesHaveTheirOwnEmptyFolders) {
  EXPECT_TRUE(std::filesystem::is_empty(CaseRegistryDir()));
  EXPECT_TRUE(std::filesystem::is_empty(CaseSysfsRoot()));
}

}  // namespace
}  // namespace flashet::test
