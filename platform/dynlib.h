#pragma once
// A shared library loaded by path, its exports looked up by name, released when the object
// goes out of scope (dlopen/dlsym/dlclose). Failures carry the codes the user sees in
// "hidport library error! <code>": 126 when the library cannot be loaded, 127 when an export
// is missing, plus the loader's own text for logs.
#include <string>

#include "platform/error.h"

namespace flashet {

class DynamicLibraryError : public Error {
 public:
  static constexpr int kLoadFailed = 126;
  static constexpr int kMissingExport = 127;

  DynamicLibraryError(int code, std::string loader_text);
  int code() const { return code_; }
  // What the loader said (dlerror), for logs; what() holds the same text.
  const std::string& loader_text() const { return loader_text_; }

 private:
  int code_;
  std::string loader_text_;
};

class DynamicLibrary {
 public:
  // Loads the library at `path` (used as given: no search of the working folder happens for a
  // path that contains a '/'). Throws DynamicLibraryError(kLoadFailed) on failure.
  explicit DynamicLibrary(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // The export `name`; throws DynamicLibraryError(kMissingExport) when there is none.
  void* Resolve(const char* name) const;

  template <typename Function>
  Function ResolveAs(const char* name) const {
    return reinterpret_cast<Function>(Resolve(name));
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace flashet
