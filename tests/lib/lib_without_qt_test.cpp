// A host that only programs chips never maps Qt: FlashetLib.so loads its window side
// (FlashetLibWindow.so, over Qt) on the first window call only. Nor do the chip-side modules and
// FlashetCmd need any library beyond the C and C++ runtimes (the XML reader is linked in, the
// ELF reader and SHA-256 are our own): every library loaded costs each start its relocation
// time.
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

// Read from the loader's own listing of each file, whatever this test program maps itself.
TEST(LibWithoutQt, ChipSideModulesAndTheCommandLineNeedOnlyTheRuntimes) {
  const std::string modules[] = {SimLibPath() + "FlashetLib.so", SimLibPath() + "FlashetLibCore.so",
                                 StagedProgram("FlashetCmd")};
  for (const std::string& module : modules) {
    const ProcessResult listing = RunProcess("ldd", {module}, {});
    ASSERT_EQ(listing.exit_code, 0) << module << "\n" << listing.err;
    for (const char* library : {"libQt6", "libcrypto", "libelf", "libz.", "libpugixml"}) {
      EXPECT_EQ(listing.out.find(library), std::string::npos)
          << module << " needs " << library << "\n" << listing.out;
    }
  }
}

}  // namespace
}  // namespace flashet::test
