/*
 * Lowers the calling thread's effective capabilities and later puts the saved word back. The
 * constructor sets changed_ only after a successful drop, and the destructor does nothing without
 * it. The permitted set is left alone, which is what allows the bits to be raised again.
 */
#include "tests/gui/support/file_rights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace flashet::test {
namespace {

// Capabilities are a property of the thread; the raw calls avoid a library for two words.
bool GetCapabilities(__user_cap_data_struct (&data)[2]) {
  // The 0 is the pid field and means the calling thread; version 3 of the interface fills two data
  // elements, hence the array.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

// Both capability numbers are below 32, so their bits lie in data[0].
constexpr std::uint32_t kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER);

}  // namespace

ScopedNoFileRightsOverride::ScopedNoFileRightsOverride() {
  __user_cap_data_struct data[2]{};
  if (!GetCapabilities(data)) throw std::runtime_error("capget failed");
  saved_effective_ = data[0].effective;
  if ((data[0].effective & kOverrides) == 0) return;
  data[0].effective &= ~kOverrides;
  if (!SetCapabilities(data)) throw std::runtime_error("capset failed");
  changed_ = true;
}

ScopedNoFileRightsOverride::~ScopedNoFileRightsOverride() {
  if (!changed_) return;
  __user_cap_data_struct data[2]{};
  if (GetCapabilities(data)) {
    data[0].effective = saved_effective_;
    SetCapabilities(data);
  }
}

}  // namespace flashet::test
