#pragma once
// Takes away, for its scope and on the calling thread only, the administrator's power to write
// files whatever their modes say, so a test running as root meets "no write access" as a user
// does. Without that power to begin with, it changes nothing.
#include <cstdint>

namespace flashet::test {

class ScopedNoFileRightsOverride {
 public:
  ScopedNoFileRightsOverride();
  ~ScopedNoFileRightsOverride();
  ScopedNoFileRightsOverride(const ScopedNoFileRightsOverride&) = delete;
  ScopedNoFileRightsOverride& operator=(const ScopedNoFileRightsOverride&) = delete;

 private:
  std::uint32_t saved_effective_ = 0;
  bool changed_ = false;
};

}  // namespace flashet::test
