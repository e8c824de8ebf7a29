#include "platform/libpath.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "platform/dynlib_self.h"
#include "platform/registry.h"
#include "platform/registry_fallback.h"
#include "platform/user_folders.h"

namespace flashet {
namespace {

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool UsableSetting(const char* value) { return value != nullptr && value[0] == '/'; }

// The install directory the user's registry names, or nothing.
// A damaged or unreadable store names none: the program goes on with its install directory.
std::optional<std::string> LibPathFromRegistry() {
  return ReadUserStoreOr(std::optional<std::string>(), []() -> std::optional<std::string> {
    const std::optional<RegistryKey> key =
        RegistryKey::Open(RegistryRoot::kCurrentUser, kWindowSettingsKey);
    if (!key) return std::nullopt;
    std::optional<std::string> value = key->ReadString("LibPath");
    if (!value || !UsableSetting(value->c_str())) return std::nullopt;
    return value;
  });
}

std::filesystem::path RunningProgram() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

// The folder of the running code: a program in <prefix>/bin/ has its data in
// <prefix>/lib/flashet/; a shared library (FlashetLib.so) lies in that folder itself.
std::string InstallDirectoryOfRunningCode() {
  const std::filesystem::path program = RunningProgram();
  const std::filesystem::path module = OwnModuleFile();
  if (!module.empty() && module != program) {
    return WithTrailingSlash(module.parent_path().string());
  }
  return WithTrailingSlash((program.parent_path().parent_path() / "lib" / "flashet").string());
}

}  // namespace

std::string ResolveLibPath() {
  const char* from_environment = std::getenv("FLASHET_LIBPATH");
  if (UsableSetting(from_environment)) return WithTrailingSlash(from_environment);
  if (std::optional<std::string> from_registry = LibPathFromRegistry()) {
    return WithTrailingSlash(std::move(*from_registry));
  }
  return InstallDirectoryOfRunningCode();
}

}  // namespace flashet
