#include "platform/dynlib.h"

#include <dlfcn.h>

#include <utility>

namespace flashet {
namespace {

std::string LastLoaderText(const std::string& fallback) {
  const char* text = dlerror();
  return text != nullptr ? std::string(text) : fallback;
}

}  // namespace

DynamicLibraryError::DynamicLibraryError(int code, std::string loader_text)
    : Error(loader_text), code_(code), loader_text_(std::move(loader_text)) {}

DynamicLibrary::DynamicLibrary(const std::string& path) {
  dlerror();
  // RTLD_LOCAL keeps each load's symbols to itself, so the real and the virtual transport
  // never see each other's state when both are used by one process.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw DynamicLibraryError(DynamicLibraryError::kLoadFailed, LastLoaderText(path + ": cannot load"));
  }
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

void* DynamicLibrary::Resolve(const char* name) const {
  // dlsym with no handle searches every library of the process, so a moved-from object
  // would find some other module's export of that name.
  if (handle_ == nullptr) {
    throw DynamicLibraryError(DynamicLibraryError::kMissingExport,
                              std::string(name) + ": no library is loaded");
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    throw DynamicLibraryError(DynamicLibraryError::kMissingExport,
                              LastLoaderText(std::string(name) + ": no such export"));
  }
  return address;
}

}  // namespace flashet
