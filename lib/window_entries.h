#pragma once
// The entries of FlashetLibWindow.so, as FlashetLib.so looks them up (lib/window_module.h).
// Declared visible here, so their definitions become the module's exports.
#include <cstdint>

#pragma GCC visibility push(default)
extern "C" {
void FlashetWindowQuickWriteFlash(const char* file_name, uint32_t erase, uint32_t verify,
                                  const char* device_name);
int32_t FlashetWindowShowProgrammerForm(const char* flash_file, const char* eeprom_file,
                                        const char* device_name);
int FlashetWindowOnItsThread();
}
#pragma GCC visibility pop
