#include "tests/cmd/cmd_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tests/support/stage.h"

namespace flashet::test {
namespace {

EnvironmentChanges SimEnvironment(const std::string& chip_folder) {
  return {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", chip_folder}};
}

}  // namespace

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

VirtualChip::VirtualChip(const std::string& device) : folder_(dir_.file("chip")) {
  Sim("create", {"--device", device});
}

std::string VirtualChip::Sim(const std::string& command,
                             const std::vector<std::string>& arguments) const {
  std::vector<std::string> words{command, folder_};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const ProcessResult result =
      RunProcess(StagedProgram("flashet-sim"), words, SimEnvironment(folder_));
  if (result.exit_code != 0) {
    throw std::runtime_error("flashet-sim " + command + " failed: " + result.err);
  }
  return result.out;
}

std::unique_ptr<TVTXHexFile> VirtualChip::Flash() const {
  const std::string path = file("flash-dump.hex");
  Sim("dump", {"--flash", path});
  return LoadHex(path);
}

std::unique_ptr<TVTXHexFile> VirtualChip::EEPROM() const {
  const std::string path = file("eeprom-dump.hex");
  Sim("dump", {"--eeprom", path});
  return LoadHex(path);
}

std::string VirtualChip::Show(const std::string& item) const {
  const std::string prefix = item + ": ";
  for (const std::string& line : SplitLines(Sim("show"))) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  throw std::runtime_error("flashet-sim show has no item " + item);
}

std::vector<std::string> VirtualChip::Trace() const {
  std::ifstream stream(folder_ + "/trace.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

ProcessResult VirtualChip::RunCmd(const std::vector<std::string>& words,
                                  ErrorStream error_stream) const {
  return RunCmdWith(words, SimEnvironment(folder_), error_stream);
}

ProcessResult RunCmdWith(const std::vector<std::string>& words,
                         const EnvironmentChanges& environment, ErrorStream error_stream) {
  return RunProcess(StagedProgram("FlashetCmd"), words, environment, error_stream);
}

int CountLines(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = SplitLines(text);
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

bool HasLine(const std::string& text, const std::string& line) { return CountLines(text, line) > 0; }

}  // namespace flashet::test
