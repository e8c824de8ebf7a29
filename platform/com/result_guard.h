#pragma once
// The guard every module export and interface entry runs its work in: a host understands only
// result codes, so no C++ exception may cross the component boundary. Running out of memory
// gives E_OUTOFMEMORY; anything else that escapes gives E_UNEXPECTED, after one line naming the
// entry and the error on standard error (the host has no other way to hear of it).
#include <cstdio>
#include <exception>
#include <new>

#include "platform/com/com_abi.h"

namespace flashet::com {

// Writes "<entry>: <what>" to standard error; never throws.
inline void ReportEscapedException(const char* entry, const char* what) noexcept {
  std::fprintf(stderr, "%s: %s\n", entry, what);
  std::fflush(stderr);
}

template <typename Work>
HRESULT GuardedResult(const char* entry, Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& error) {
    ReportEscapedException(entry, error.what());
    return E_UNEXPECTED;
  } catch (...) {
    ReportEscapedException(entry, "unknown error");
    return E_UNEXPECTED;
  }
}

}  // namespace flashet::com
