// Any project file loads (true or false, or a flashet::Error) without a crash; a settings set
// that loaded saves and loads back to the same values.
#include <unistd.h>

#include <cstdlib>

#include "core/project_file.h"
#include "fuzz/fuzz_input_file.h"
#include "platform/error.h"

namespace {

bool Same(const flashet::ProjectSettings& a, const flashet::ProjectSettings& b) {
  return a.device_name == b.device_name && a.fuse_low == b.fuse_low && a.fuse_high == b.fuse_high &&
         a.fuse_extended == b.fuse_extended && a.lock == b.lock && a.flash_file == b.flash_file &&
         a.eeprom_file == b.eeprom_file && a.isp_clock == b.isp_clock &&
         a.serial_number == b.serial_number && a.serial_number_address == b.serial_number_address &&
         a.serial_number_length == b.serial_number_length &&
         a.serial_number_enabled == b.serial_number_enabled &&
         a.serial_number_in_flash == b.serial_number_in_flash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  flashet::fuzz::InputFile input(data, size);
  flashet::ProjectSettings settings;
  try {
    if (!flashet::LoadProjectFile(input.path(), settings)) return 0;
  } catch (const flashet::Error&) {
    return 0;
  }
  char saved[] = "/tmp/flashet-fuzz-XXXXXX";
  const int fd = mkstemp(saved);
  if (fd < 0) std::abort();
  close(fd);
  try {
    flashet::SaveProjectFile(saved, settings);
  } catch (const flashet::Error&) {
    // Texts a project file cannot hold are refused on saving; that is the sound outcome.
    unlink(saved);
    return 0;
  }
  flashet::ProjectSettings reloaded;
  const bool loaded = flashet::LoadProjectFile(saved, reloaded);
  unlink(saved);
  if (!loaded || !Same(settings, reloaded)) std::abort();
  return 0;
}
