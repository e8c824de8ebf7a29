/*
 * Finds the folder of FlashetLib.so, loads the library by full path and passes one request on to
 * it. LibraryCall gets the path from FlashetLibPath, resolves the exports into Exports and lets
 * Caller choose the function by the alternative the variant holds. Load and lookup failures come
 * back as codes, not as exceptions.
 */
#include "plugin/library_call.h"

#include <cstdlib>
#include <filesystem>

#include "lib/FlashetLib.h"
#include "platform/dynlib.h"
#include "platform/dynlib_self.h"
#include "platform/registry.h"

namespace flashet::plugin {
namespace {

// The library's exports, typed by the library's own header (only their types are taken from it:
// the library is loaded by path, never linked).
using ShowProgrammerFormModalFunction = decltype(&::ShowProgrammerFormModal);
using QuickWriteFlashFunction = decltype(&::QuickWriteFlash);
using QuickWriteEEPROMFunction = decltype(&::QuickWriteEEPROM);
using QuickReadEEPROMFunction = decltype(&::QuickReadEEPROM);

// The pointer is borrowed from the optional, so the request must outlive the library call.
const char* OrNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

bool Absolute(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }

// The folder must not be empty, as back() needs a character; FlashetLibPath tests Absolute first.
std::string WithTrailingSlash(std::string folder) {
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string FolderFromMachineRegistry() {
  const std::optional<RegistryKey> key =
      RegistryKey::Open(RegistryRoot::kLocalMachine, "Software\\TarvelAVRLib");
  if (!key) return {};
  return key->ReadString("LibPath").value_or(std::string());
}

struct Exports {
  ShowProgrammerFormModalFunction show_programmer_form_modal;
  QuickReadEEPROMFunction quick_read_eeprom;
  QuickWriteEEPROMFunction quick_write_eeprom;
  QuickWriteFlashFunction quick_write_flash;
};

struct Caller {
  const Exports& exports;
  void operator()(const ShowWindowCall& call) const {
    exports.show_programmer_form_modal(OrNull(call.flash_file), nullptr, OrNull(call.device));
  }
  void operator()(const WriteFlashCall& call) const {
    exports.quick_write_flash(call.flash_file.c_str(), 1, 1, OrNull(call.device));
  }
  void operator()(const WriteEepromCall& call) const {
    exports.quick_write_eeprom(call.eeprom_file.c_str(), OrNull(call.device));
  }
  void operator()(const ReadEepromCall& call) const {
    exports.quick_read_eeprom(OrNull(call.device));
  }
};

}  // namespace

std::string PluginInstallDirectory() {
  // Two steps up from the module: "/opt/f/plugin/p.so" gives "/opt/f/plugin", then "/opt/f",
  // returned as "/opt/f/".
  const std::filesystem::path module = OwnModuleFile();
  if (module.empty()) return {};
  return WithTrailingSlash(module.parent_path().parent_path().string());
}

std::string FlashetLibPath() {
  std::string folder = FolderFromMachineRegistry();
  // A relative registry value counts as none. With "lib/" there and FLASHET_LIBPATH set to
  // "/opt/lib", the result is "/opt/lib/FlashetLib.so"; with a relative or unset variable, the
  // install directory is used.
  if (!Absolute(folder)) {
    const char* from_environment = std::getenv("FLASHET_LIBPATH");
    folder = from_environment != nullptr ? std::string(from_environment) : std::string();
    folder = Absolute(folder) ? WithTrailingSlash(folder) : PluginInstallDirectory();
  }
  // Without a folder there is no path: a bare name would be searched for.
  return folder.empty() ? std::string() : folder + "FlashetLib.so";
}

int LibraryCall(const LibraryRequest& request) {
  const std::string path = FlashetLibPath();
  if (path.empty()) return DynamicLibraryError::kLoadFailed;
  try {
    const DynamicLibrary library(path);
    // All four are resolved before any is called, so a library lacking one is refused even if this
    // command doesn't need it.
    const Exports exports{
        library.ResolveAs<ShowProgrammerFormModalFunction>("ShowProgrammerFormModal"),
        library.ResolveAs<QuickReadEEPROMFunction>("QuickReadEEPROM"),
        library.ResolveAs<QuickWriteEEPROMFunction>("QuickWriteEEPROM"),
        library.ResolveAs<QuickWriteFlashFunction>("QuickWriteFlash")};
    std::visit(Caller{exports}, request);
  } catch (const DynamicLibraryError& error) {
    return error.code();
  }
  // Says that the export was called and returned, not that the programming succeeded.
  return 1;
}

}  // namespace flashet::plugin
