#pragma once
// Project settings files (.avp): one programming setup as a small XML file, written byte for
// byte in a fixed layout (CR LF line ends, no final line end, texts unescaped).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  // Optional numbers whose text was no integer text (or did not fit 32 bits) and that took
  // their fallback, as element name and text: a front end that must not stamp a made-up
  // serial number refuses the project on them.
  std::vector<std::pair<std::string, std::string>> unconverted_numbers;
};

// Replaces `file_name` atomically; throws Error when it cannot be written (the old file stays),
// or when a text holds "<" or a NUL character, which the unescaped layout could not read back.
void SaveProjectFile(const std::string& file_name, const ProjectSettings& settings);
// True when the required items were read. Items are filled in file order as they are read, so
// on false the ones read so far hold their new values and the rest keep the caller's.
bool LoadProjectFile(const std::string& file_name, ProjectSettings& settings);

}  // namespace flashet
