// A host that only programs chips never maps Qt: FlashetLib.so loads its window side
// (FlashetLibWindow.so, over Qt) on the first window call only. Nor does it load what only the
// front ends need (libcrypto, for the production record's digests): every library loaded costs
// the host its relocation time on each start.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "lib/FlashetLib.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

// The mapped files of this process whose names contain `part`.
std::string MappedFilesWith(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::string found;
  for (std::string line; std::getline(maps, line);) {
    if (line.find(part) != std::string::npos) found += line + "\n";
  }
  return found;
}

TEST(LibWithoutQt, LoadingOpeningAndChipOperationsMapNoQtLibrary) {
  ASSERT_EQ(MappedFilesWith("libQt6"), "") << "this test program itself maps Qt";
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  void* handle = dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_EQ(reinterpret_cast<decltype(&MCS_OpenMCLibrary)>(dlsym(handle, "MCS_OpenMCLibrary"))(),
            1);
  EXPECT_EQ(reinterpret_cast<decltype(&MCS_FindDeviceByName)>(
                dlsym(handle, "MCS_FindDeviceByName"))("ATmega328P"),
            1);
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  EXPECT_EQ(reinterpret_cast<decltype(&MCS_ReadSignature)>(dlsym(handle, "MCS_ReadSignature"))(
                &b1, &b2, &b3),
            1);
  EXPECT_EQ(MappedFilesWith("libQt6"), "");
  EXPECT_EQ(MappedFilesWith("FlashetLibWindow"), "");
  EXPECT_NE(MappedFilesWith("FlashetLibCore.so"), "");
  EXPECT_EQ(dlclose(handle), 0);
  EXPECT_EQ(MappedFilesWith("FlashetLibCore.so"), "") << "the core stayed loaded";
}

// This test program maps libcrypto itself (the command-line support links the production
// record), so the libraries' needs are read from the loader's own listing of each module.
TEST(LibWithoutQt, ChipSideModulesNeedNeitherQtNorLibcrypto) {
  for (const char* module : {"FlashetLib.so", "FlashetLibCore.so"}) {
    const ProcessResult listing = RunProcess("ldd", {SimLibPath() + module}, {});
    ASSERT_EQ(listing.exit_code, 0) << module << "\n" << listing.err;
    EXPECT_EQ(listing.out.find("libQt6"), std::string::npos) << module << "\n" << listing.out;
    EXPECT_EQ(listing.out.find("libcrypto"), std::string::npos) << module << "\n" << listing.out;
  }
}

}  // namespace
}  // namespace flashet::test
