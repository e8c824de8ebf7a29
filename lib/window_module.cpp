#include "lib/window_module.h"

#include <filesystem>
#include <memory>

#include "platform/dynlib.h"
#include "platform/dynlib_self.h"

namespace flashet::lib {
namespace {

constexpr char kWindowModuleFile[] = "FlashetLibWindow.so";

struct LoadedModule {
  DynamicLibrary library;
  WindowModule entries;
};

// The library's own folder: the platform layer lives in FlashetLibCore.so, which lies beside
// FlashetLib.so and the window module.
std::string WindowModulePath() {
  const std::string own_file = OwnModuleFile();
  if (own_file.empty()) {
    throw DynamicLibraryError(DynamicLibraryError::kLoadFailed,
                              std::string(kWindowModuleFile) + ": the library's folder is unknown");
  }
  return (std::filesystem::path(own_file).parent_path() / kWindowModuleFile).string();
}

}  // namespace

const WindowModule& LoadedWindowModule() {
  // Only window calls get here, and the call gate admits one at a time.
  static std::unique_ptr<LoadedModule> loaded;
  if (!loaded) {
    DynamicLibrary library(WindowModulePath());
    const WindowModule entries{
        library.ResolveAs<decltype(WindowModule::quick_write_flash)>(
            "FlashetWindowQuickWriteFlash"),
        library.ResolveAs<decltype(WindowModule::show_programmer_form)>(
            "FlashetWindowShowProgrammerForm"),
        library.ResolveAs<decltype(WindowModule::on_window_thread)>("FlashetWindowOnItsThread")};
    loaded = std::make_unique<LoadedModule>(LoadedModule{std::move(library), entries});
  }
  return loaded->entries;
}

}  // namespace flashet::lib
