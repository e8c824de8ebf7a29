#include "lib/own_core.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dynlib_self.h"

namespace flashet::lib {
namespace {

// This library's own file, from the loader's record of the module holding this function.
std::filesystem::path ThisLibraryFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ForeignCoreRefusal), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::filesystem::path(info.dli_fname) : file;
}

std::string FolderText(const std::filesystem::path& file) {
  std::string folder = file.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string RefusalFor(const std::filesystem::path& library, const std::filesystem::path& core) {
  // When the loader cannot tell either file, or the folders cannot be compared, nothing shows a
  // foreign core.
  if (library.empty() || core.empty()) return {};
  std::error_code error;
  const bool same = std::filesystem::equivalent(library.parent_path(), core.parent_path(), error);
  if (same || error) return {};
  return "FlashetLib.so of " + FolderText(library) +
         " refused: this process already uses the Flashet library of " + FolderText(core) +
         ", and one process can use only one install tree!";
}

}  // namespace

const char* ForeignCoreRefusal() {
  // The answer cannot change while this library is loaded.
  static const std::string refusal = RefusalFor(ThisLibraryFile(), OwnModuleFile());
  return refusal.empty() ? nullptr : refusal.c_str();
}

}  // namespace flashet::lib
