#pragma once
// One command's call into FlashetLib.so: load it, look up ShowProgrammerFormModal,
// QuickReadEEPROM, QuickWriteEEPROM and QuickWriteFlash (in this order), call the one the
// command needs, unload it. Nothing of the library survives from one command to the next.
//
// The library is FlashetLib.so in the first of these folders:
//   1. LibPath of HKEY_LOCAL_MACHINE\Software\TarvelAVRLib, taken as it stands (it ends with
//      '/'; nothing is inserted), when it is an absolute path;
//   2. FLASHET_LIBPATH, when it is an absolute path;
//   3. the install directory this plug-in belongs to (the folder above its own "plugin/").
// Never a bare name or the working folder: a library planted there must not run.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace flashet::plugin {

struct ShowWindowCall {
  std::optional<std::string> flash_file;
  std::optional<std::string> device;
};
struct WriteFlashCall {
  std::string flash_file;
  std::optional<std::string> device;
};
struct WriteEepromCall {
  std::string eeprom_file;
  std::optional<std::string> device;
};
struct ReadEepromCall {
  std::optional<std::string> device;
};
using LibraryRequest = std::variant<ShowWindowCall, WriteFlashCall, WriteEepromCall, ReadEepromCall>;

// 1 after the call; otherwise the system's code: 126 when the library cannot be loaded, 127
// when one of the four exports is missing.
int LibraryCall(const LibraryRequest& request);

// The path LibraryCall loads; empty when no folder can be found.
std::string FlashetLibPath();
// The install directory of this plug-in (ends with '/').
std::string PluginInstallDirectory();

}  // namespace flashet::plugin
