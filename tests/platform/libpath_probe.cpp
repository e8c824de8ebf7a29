// A shared library that resolves LibPath from inside itself, as FlashetLib.so does.
#include <cstring>
#include <string>

#include "platform/libpath.h"

// Copies the resolved LibPath into `out`; returns its length, or -1 when it does not fit.
extern "C" __attribute__((visibility("default"))) int FlashetProbeLibPath(char* out, int size) {
  const std::string path = flashet::ResolveLibPath();
  if (size <= 0 || path.size() >= static_cast<size_t>(size)) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return static_cast<int>(path.size());
}
