#include "platform/dynlib_self.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace flashet {
namespace {

// Internal linkage: its address always lies in the module that holds this copy of the code,
// whatever another module of the process exports.
void AnchorInThisModule() {}

}  // namespace

std::string OwnModuleFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&AnchorInThisModule), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const std::filesystem::path module = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::string() : module.string();
}

}  // namespace flashet
