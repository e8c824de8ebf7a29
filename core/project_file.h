#pragma once
// Project settings files (.avp): one programming setup as a small XML file, written byte for
// byte in a fixed layout (CR LF line ends, no final line end, texts unescaped).
#include <cstdint>
#include <string>

namespace flashet {

struct ProjectSettings {
  std::string device_name;
  uint8_t fuse_low = 0xFF;
  uint8_t fuse_high = 0xFF;
  uint8_t fuse_extended = 0xFF;
  uint8_t lock = 0xFF;
  std::string flash_file;
  std::string eeprom_file;
  int32_t isp_clock = 0;
  int32_t serial_number = 0;
  int32_t serial_number_address = 0;
  int32_t serial_number_length = 0;
  bool serial_number_enabled = false;
  bool serial_number_in_flash = false;
};

// Replaces `file_name` atomically; throws Error when it cannot be written (the old file stays),
// or when a text holds "<" or a NUL character, which the unescaped layout could not read back.
void SaveProjectFile(const std::string& file_name, const ProjectSettings& settings);
// True when the required items were read. Items are filled in file order as they are read, so
// on false the ones read so far hold their new values and the rest keep the caller's.
bool LoadProjectFile(const std::string& file_name, ProjectSettings& settings);

}  // namespace flashet
