// The virtual programmer's install tree holds the real tree's core, window and store modules as
// links and only FlashetLib.so as a file of its own; loaded through those links, its library
// still works on its own tree (hidport/ of lib/flashet-sim/), with nothing naming that tree.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/FlashetLib.h"
#include "tests/lib/library_export.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace lib_sim_tree {

struct TreeFile {
  std::string name;
  bool linked;  // a link to the real tree's file; else a file of its own
};

void PrintTo(const TreeFile& file, std::ostream* os) { *os << file.name; }

class SimTreeLayout : public ::testing::TestWithParam<TreeFile> {};

TEST_P(SimTreeLayout, SharesOnlyWhatNeverDecidesTheTree) {
  const std::filesystem::path file = SimLibPath() + GetParam().name;
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(std::filesystem::is_symlink(file), GetParam().linked) << file;
  if (GetParam().linked) {
    EXPECT_EQ(std::filesystem::read_symlink(file), "../flashet/" + GetParam().name);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SimTreeLayout,
                         ::testing::Values(TreeFile{"FlashetLibCore.so", true},
                                           TreeFile{"FlashetLibWindow.so", true},
                                           TreeFile{"production_store_pg.so", true},
                                           // Two trees' libraries in one process must be two
                                           // files, or the loader hands out the first for both.
                                           TreeFile{"FlashetLib.so", false}),
                         [](const auto& file) { return file.param.name.substr(0, file.param.name.find('.')); });

std::vector<std::string>& ErrorsHeard() {
  static std::vector<std::string> heard;
  return heard;
}
void HearErrors(const char* text, int kind, int) {
  if (kind == 1) ErrorsHeard().emplace_back(text);
}

TEST(SimTreeThroughLinks, ItsLibraryDrivesTheVirtualProgrammerWithoutBeingToldItsTree) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  const TempDir registry;
  const ScopedEnv no_libpath("FLASHET_LIBPATH", std::nullopt);
  const ScopedEnv empty_registry("FLASHET_REGISTRY_DIR", registry.file("registry"));
  void* library = dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  ErrorsHeard().clear();
  Export<decltype(&MCS_SetMessageProc)>(library, "MCS_SetMessageProc")(HearErrors);
  EXPECT_EQ(Export<decltype(&MCS_OpenMCLibrary)>(library, "MCS_OpenMCLibrary")(), 1);
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  EXPECT_EQ(Export<decltype(&MCS_ReadSignature)>(library, "MCS_ReadSignature")(&b1, &b2, &b3), 1);
  EXPECT_EQ(ErrorsHeard(), std::vector<std::string>{});
  EXPECT_EQ((std::vector<int>{b1, b2, b3}), (std::vector<int>{0x1E, 0x95, 0x0F}));
  EXPECT_EQ(dlclose(library), 0);
}

}  // namespace lib_sim_tree
}  // namespace flashet::test
