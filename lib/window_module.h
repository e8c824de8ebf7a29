#pragma once
// The window side of FlashetLib (FlashetLibWindow.so beside it, over Qt), loaded on the first
// window call and kept until FlashetLib.so itself is unloaded, so that a host that only calls
// the MCS_ exports never maps Qt. Its entries have the window exports' own signatures and run
// their work inside the same boundary guard.
#include <cstdint>

namespace flashet::lib {

struct WindowModule {
  void (*quick_write_flash)(const char* file_name, uint32_t erase, uint32_t verify,
                            const char* device_name);
  int32_t (*show_programmer_form)(const char* flash_file, const char* eeprom_file,
                                  const char* device_name);
  // 1 when this thread may show windows: no Qt application runs yet, or it runs on this thread.
  int (*on_window_thread)();
};

// Loads the module on first use. Throws DynamicLibraryError when it cannot be loaded or lacks
// an entry; a later call tries again.
const WindowModule& LoadedWindowModule();

}  // namespace flashet::lib
