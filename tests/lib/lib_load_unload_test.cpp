// The IDE plug-in loads FlashetLib.so for every command and unloads it afterwards. Twenty such
// rounds in one process must each work, leave nothing behind that the next round trips over
// (run under the sanitizers by the lead), and start as a fresh library: no message routine of
// an earlier round is called.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/FlashetLib.h"
#include "tests/lib/library_export.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}
void Hear(const char* text, int, int) { Heard().emplace_back(text); }

bool HeardLine(const std::string& line) {
  for (const std::string& text : Heard()) {
    if (text == line) return true;
  }
  return false;
}

TEST(LibLoadUnload, TwentyRoundsInOneProcessEachStartFresh) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  const std::string library = SimLibPath() + "FlashetLib.so";

  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Heard().clear();
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    // Every other round installs no routine: a fresh library then discards its messages.
    const bool listening = round % 2 == 0;
    if (listening) Export<decltype(&MCS_SetMessageProc)>(handle, "MCS_SetMessageProc")(Hear);

    EXPECT_EQ(Export<decltype(&MCS_OpenMCLibrary)>(handle, "MCS_OpenMCLibrary")(), 1);
    EXPECT_EQ(Export<decltype(&MCS_FindDeviceByName)>(handle, "MCS_FindDeviceByName")("atmega328p"), 1);
    char* name = nullptr;
    Export<decltype(&MCS_GetDeviceName)>(handle, "MCS_GetDeviceName")(&name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "ATmega328P");
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    EXPECT_EQ(Export<decltype(&MCS_ReadSignature)>(handle, "MCS_ReadSignature")(&b1, &b2, &b3), 1);
    EXPECT_EQ(b2, 0x95);
    // A text handed out by one load is still released by the next call, even of a new load.
    Export<decltype(&MCS_GetDeviceName)>(handle, "MCS_GetDeviceName")(&name);
    std::free(name);

    EXPECT_EQ(HeardLine("Programming mode enabled."), listening);
    EXPECT_EQ(dlclose(handle), 0);
    // Really gone: nothing of this round holds the library in the process.
    void* still_loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still_loaded, nullptr);
    if (still_loaded != nullptr) dlclose(still_loaded);
  }
}

}  // namespace
}  // namespace flashet::test
