// A stand-in FlashetLib.so that records, one line per event, what crossed its boundary: its
// loading and unloading and every call of the four exports the plug-in uses, with their
// arguments ("null" for a null text). The lines go to the file FLASHET_RECORDED_CALLS names.
// It lets tests see exactly what the plug-in hands the library, beside the real library's
// end-to-end tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Declared by the library's header, so a stand-in that drifted from the real types fails to build.
#pragma GCC visibility push(default)
#include "lib/FlashetLib.h"
#pragma GCC visibility pop

#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string Quoted(const char* text) {
  return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\"";
}

void Record(const std::string& line) {
  const char* path = std::getenv("FLASHET_RECORDED_CALLS");
  if (path == nullptr) return;
  if (std::FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

__attribute__((constructor)) void Loaded() { Record("load"); }
__attribute__((destructor)) void Unloaded() { Record("unload"); }

}  // namespace

RECORDING_EXPORT std::int32_t ShowProgrammerFormModal(const char* flash_file,
                                                      const char* eeprom_file,
                                                      const char* device) {
  Record("ShowProgrammerFormModal(" + Quoted(flash_file) + ", " + Quoted(eeprom_file) + ", " +
         Quoted(device) + ")");
  return 2;
}

RECORDING_EXPORT void QuickWriteFlash(const char* file, std::uint32_t erase, std::uint32_t verify,
                                      const char* device) {
  Record("QuickWriteFlash(" + Quoted(file) + ", " + std::to_string(erase) + ", " +
         std::to_string(verify) + ", " + Quoted(device) + ")");
}

RECORDING_EXPORT void QuickWriteEEPROM(const char* file, const char* device) {
  Record("QuickWriteEEPROM(" + Quoted(file) + ", " + Quoted(device) + ")");
}

RECORDING_EXPORT void QuickReadEEPROM(const char* device) {
  Record("QuickReadEEPROM(" + Quoted(device) + ")");
}
