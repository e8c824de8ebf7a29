#include "platform/dynlib_self.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <system_error>

namespace flashet {
namespace {

// Internal linkage: its address always lies in the module that holds this copy of the code,
// whatever another module of the process exports.
void AnchorInThisModule() {}

struct CloseHandle {
  void operator()(void* handle) const { dlclose(handle); }
};
using LoadedHandle = std::unique_ptr<void, CloseHandle>;

std::string RunningProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.string();
}

// The folder the loader recorded for the module it loaded as `loaded_name`: absolute even when
// a host loaded it by a relative path and has changed its working folder since, and never
// resolved through a link.
std::string LoaderOrigin(const char* loaded_name) {
  // A module that is loaded is found by the name it was loaded by, without the file system.
  const LoadedHandle handle(dlopen(loaded_name, RTLD_LAZY | RTLD_NOLOAD));
  if (!handle) return {};
  char origin[PATH_MAX] = {};
  if (dlinfo(handle.get(), RTLD_DI_ORIGIN, origin) != 0) return {};
  return origin;
}

}  // namespace

std::string OwnModuleFile() {
  Dl_info info{};
  link_map* module = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&AnchorInThisModule), &info, reinterpret_cast<void**>(&module),
              RTLD_DL_LINKMAP) == 0 ||
      module == nullptr || module->l_name == nullptr) {
    return {};
  }
  // The program itself is recorded without a name.
  if (module->l_name[0] == '\0') return RunningProgram();
  const std::string origin = LoaderOrigin(module->l_name);
  if (origin.empty()) return {};
  return (std::filesystem::path(origin) / std::filesystem::path(module->l_name).filename()).string();
}

}  // namespace flashet
