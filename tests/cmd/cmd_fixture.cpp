/*
 * Helpers that run the staged FlashetCmd and compare what it printed or left in flash. Images are
 * read byte by byte through GetByte, and output is split into lines before it is matched.
 */
#include "tests/cmd/cmd_fixture.h"

#include <algorithm>

#include "tests/support/stage.h"

namespace flashet::test {

std::string Firmware(const std::string& file_name) {
  return std::string(FLASHET_CMD_FIRMWARE_DIR) + "/" + file_name;
}

std::unique_ptr<TVTXHexFile> LoadHex(const std::string& path) {
  auto image = std::make_unique<TVTXHexFile>();
  image->LoadFromFile(path);
  return image;
}

std::optional<int64_t> FirstDifference(const TVTXHexFile& a, const TVTXHexFile& b) {
  for (int64_t address = 0; address < TVTXHexFile::ImageCapacity; ++address) {
    if (a.GetByte(address) != b.GetByte(address)) return address;
  }
  return std::nullopt;
}

ProcessResult RunCmdWith(const std::vector<std::string>& words,
                         const EnvironmentChanges& environment, ErrorStream error_stream) {
  return RunProcess(StagedProgram("FlashetCmd"), words, environment, error_stream);
}

int CountLines(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = SplitLines(text);
  // Whole lines are compared, so a longer line that merely contains `line` does not count.
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool HasLine(const std::string& text, const std::string& line) { return CountLines(text, line) > 0; }

uint32_t NumberAt100(const VirtualChip& chip) {
  const std::unique_ptr<TVTXHexFile> flash = chip.Flash();
  uint32_t value = 0;
  // Going down from 0x103 leaves the byte at 0x100 lowest: D4 C3 B2 A1 in flash gives 0xA1B2C3D4.
  for (int i = 3; i >= 0; --i) value = (value << 8) | flash->GetByte(0x100 + i);
  return value;
}

}  // namespace flashet::test
