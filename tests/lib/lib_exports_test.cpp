// What FlashetLib.so exports is what its header declares, its manual page lists and its version
// script names, all four the same; its version is the header's. And a process that loads the
// library of two install trees never lets them share one core.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "lib/FlashetLib.h"
#include "tests/lib/library_export.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

std::set<std::string> Matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex expression(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

TEST(LibExports, HeaderManualPageVersionScriptAndLibraryAgree) {
  const std::set<std::string> in_map =
      Matches(ReadFile(SourceFile("lib/flashet_lib.map")), R"(\n\s+(\w+);)");
  // A declaration, or a line of the manual's synopsis: the result type, the name, "(".
  const std::string declaration = R"(\n(?:void|uint8_t|int32_t|const char\*)\s+(\w+)\()";
  const std::set<std::string> in_header =
      Matches(ReadFile(SourceFile("lib/FlashetLib.h")), declaration);
  const std::set<std::string> in_manual =
      Matches(ReadFile(SourceFile("man/FlashetLib.3.scd")), declaration);
  const ProcessResult nm =
      RunProcess("nm", {"-D", "--defined-only", "--format=just-symbols", SimLibPath() + "FlashetLib.so"}, {});
  ASSERT_EQ(nm.exit_code, 0) << nm.err;
  std::set<std::string> exported;
  std::istringstream lines(nm.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) exported.insert(line);
  }
  EXPECT_EQ(in_map.size(), 25u);
  EXPECT_EQ(in_header, in_map);
  EXPECT_EQ(in_manual, in_map);
  EXPECT_EQ(exported, in_map);
}

TEST(LibExports, TheLoadedVersionIsTheHeaders) {
  void* handle = dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_STREQ(Export<decltype(&FlashetLibVersion)>(handle, "FlashetLibVersion")(),
               FLASHET_LIB_VERSION);
  EXPECT_EQ(FLASHET_LIB_VERSION, std::to_string(FLASHET_LIB_VERSION_MAJOR) + "." +
                                     std::to_string(FLASHET_LIB_VERSION_MINOR) + "." +
                                     std::to_string(FLASHET_LIB_VERSION_PATCH));
  dlclose(handle);
}

std::vector<std::string>& RefusalsHeard() {
  static std::vector<std::string> heard;
  return heard;
}
void HearRefusal(const char* text, int, int) { RefusalsHeard().emplace_back(text); }

std::string Folder(const std::string& tree) {
  return std::filesystem::canonical(tree).string() + "/";
}

// The virtual programmer's tree, then the hardware tree, in either order: the first keeps its
// core, the second refuses every call saying why (the loader would hand it the first's core).
class TwoTrees : public ::testing::TestWithParam<bool> {};

TEST_P(TwoTrees, TheSecondNeverSharesTheFirstsCore) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  const bool sim_first = GetParam();
  const std::string first_tree = sim_first ? SimLibPath() : RealLibPath();
  const std::string second_tree = sim_first ? RealLibPath() : SimLibPath();
  void* first = dlopen((first_tree + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(first, nullptr) << dlerror();
  void* second = dlopen((second_tree + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(second, nullptr) << dlerror();

  EXPECT_EQ(Export<decltype(&MCS_OpenMCLibrary)>(first, "MCS_OpenMCLibrary")(), 1);
  EXPECT_EQ(Export<decltype(&MCS_FindDeviceByName)>(first, "MCS_FindDeviceByName")("ATmega328P"), 1);

  RefusalsHeard().clear();
  Export<decltype(&MCS_SetMessageProc)>(second, "MCS_SetMessageProc")(HearRefusal);
  EXPECT_EQ(Export<decltype(&MCS_OpenMCLibrary)>(second, "MCS_OpenMCLibrary")(), 0);
  EXPECT_EQ(Export<decltype(&MCS_FindDeviceByName)>(second, "MCS_FindDeviceByName")("ATtiny85"), 0);
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  EXPECT_EQ(Export<decltype(&MCS_ReadSignature)>(second, "MCS_ReadSignature")(&b1, &b2, &b3), 0);
  const std::string refusal = "FlashetLib.so of " + Folder(second_tree) +
                              " refused: this process already uses the Flashet library of " +
                              Folder(first_tree) + ", and one process can use only one install tree!";
  EXPECT_EQ(RefusalsHeard(), std::vector<std::string>(4, refusal));  // SetMessageProc's own included

  char* name = nullptr;
  Export<decltype(&MCS_GetDeviceName)>(first, "MCS_GetDeviceName")(&name);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "ATmega328P");
  Export<decltype(&MCS_GetDeviceName)>(first, "MCS_GetDeviceName")(&name);
  std::free(name);
  EXPECT_EQ(dlclose(second), 0);
  EXPECT_EQ(dlclose(first), 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoTrees, ::testing::Values(true, false),
                         [](const auto& case_info) { return case_info.param ? "SimFirst" : "HardwareFirst"; });

}  // namespace
}  // namespace flashet::test
