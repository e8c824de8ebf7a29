// The registry store's hive text: any file content parses into a hive or fails with the store's
// error, never a crash; a hive that parsed serialises into text that parses back to the same
// text (what one program writes, the next reads as it was).
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/registry_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> roots = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
  std::string written;
  try {
    written = flashet::RegistryHive::Parse(text, "fuzz.reg", roots).Serialize();
  } catch (const flashet::Error&) {
    return 0;
  }
  try {
    const std::string again =
        flashet::RegistryHive::Parse(written, "rewritten.reg", roots).Serialize();
    if (again != written) std::abort();
  } catch (const flashet::Error&) {
    std::abort();  // the store could not read back what it wrote
  }
  return 0;
}
