// A FlashetLib.so that lacks QuickWriteFlash, as an older or broken install would.
#include <cstdint>

#define INCOMPLETE_EXPORT extern "C" __attribute__((visibility("default")))

INCOMPLETE_EXPORT std::int32_t ShowProgrammerFormModal(const char*, const char*, const char*) {
  return 2;
}
INCOMPLETE_EXPORT void QuickReadEEPROM(const char*) {}
INCOMPLETE_EXPORT void QuickWriteEEPROM(const char*, const char*) {}
