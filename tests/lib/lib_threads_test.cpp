// FlashetLib.so driven from two threads of one host at once, as a C programmer loading a shared
// library would try: both load the device database as their first call, then both run chip
// operations. The exports run one after the other, so every call succeeds and the chip sees
// whole operations, never two interleaved. Clean under ThreadSanitizer (the tsan preset).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <fstream>
#include <string>
#include <thread>

#include "lib/FlashetLib.h"
#include "tests/lib/library_export.h"
#include "tests/support/stage.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

std::atomic<int> messages_heard{0};
void CountMessage(const char*, int, int) { messages_heard.fetch_add(1); }

TEST(LibThreads, TwoThreadsLoadTheDatabaseAndRunChipOperationsOneAfterTheOther) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  void* handle = dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto set_message_proc = Export<decltype(&MCS_SetMessageProc)>(handle, "MCS_SetMessageProc");
  const auto open_library = Export<decltype(&MCS_OpenMCLibrary)>(handle, "MCS_OpenMCLibrary");
  const auto find_by_name = Export<decltype(&MCS_FindDeviceByName)>(handle, "MCS_FindDeviceByName");
  const auto read_signature = Export<decltype(&MCS_ReadSignature)>(handle, "MCS_ReadSignature");
  const auto read_fuses = Export<decltype(&MCS_ReadFuseBits)>(handle, "MCS_ReadFuseBits");
  const auto read_lock = Export<decltype(&MCS_ReadLockBits)>(handle, "MCS_ReadLockBits");
  set_message_proc(CountMessage);

  constexpr int kRounds = 3;
  std::barrier start(2);
  std::atomic<int> failures{0};
  auto host_thread = [&] {
    start.arrive_and_wait();
    // Both threads' first call: the database is read once, both get the one result.
    if (open_library() != 1) failures.fetch_add(1);
    for (int round = 0; round < kRounds; ++round) {
      if (find_by_name("atmega328p") != 1) failures.fetch_add(1);
      uint8_t b1 = 0, b2 = 0, b3 = 0;
      if (read_signature(&b1, &b2, &b3) != 1 || b1 != 0x1E || b2 != 0x95 || b3 != 0x0F) {
        failures.fetch_add(1);
      }
      uint8_t low = 0, high = 0, extended = 0, lock = 0;
      if (read_fuses(&low, &high, &extended) != 1) failures.fetch_add(1);
      if (read_lock(&lock) != 1) failures.fetch_add(1);
    }
  };
  std::thread first(host_thread);
  std::thread second(host_thread);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(messages_heard.load(), 0);
  EXPECT_EQ(dlclose(handle), 0);
}

}  // namespace
}  // namespace flashet::test
