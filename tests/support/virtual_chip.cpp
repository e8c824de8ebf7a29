#include "tests/support/virtual_chip.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "core/link.h"
#include "platform/hex_text.h"
#include "tests/support/stage.h"

namespace flashet::test {

VirtualChip::VirtualChip(const std::string& device, const std::string& devices_file)
    : folder_(dir_.file("chip")) {
  std::vector<std::string> arguments = {"--device", device};
  if (!devices_file.empty()) arguments.insert(arguments.end(), {"--devices", devices_file});
  Sim("create", arguments);
}

std::string VirtualChip::Sim(const std::string& command,
                             const std::vector<std::string>& arguments) const {
  std::vector<std::string> words{command, folder_};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const ProcessResult result = RunProcess(StagedProgram("flashet-sim"), words, Environment());
  if (result.exit_code != 0) {
    throw std::runtime_error("flashet-sim " + command + " failed: " + result.err);
  }
  return result.out;
}

void VirtualChip::Fault(const std::string& option, const std::string& value) const {
  std::vector<std::string> arguments = {option};
  if (!value.empty()) arguments.push_back(value);
  Sim("fault", arguments);
}

void VirtualChip::StartTrace() const {
  Sim("trace", {"off"});
  std::filesystem::remove(folder_ + "/trace.log");
  Sim("trace", {"on"});
}

std::string VirtualChip::Show(const std::string& item) const {
  const std::string prefix = item + ": ";
  for (const std::string& line : SplitLines(Sim("show"))) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  throw std::runtime_error("flashet-sim show has no item " + item);
}

std::vector<TracedReport> VirtualChip::Trace() const { return ReadTrace(folder_); }

std::vector<std::string> VirtualChip::TraceLines() const {
  std::ifstream stream(folder_ + "/trace.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> VirtualChip::Requests() const {
  std::vector<std::string> requests;
  for (const TracedReport& report : Trace()) {
    if (report.direction == '>') requests.push_back(ShortForm(report.bytes));
  }
  return requests;
}

int VirtualChip::CountRequests(uint8_t command) const {
  int count = 0;
  for (const TracedReport& report : Trace()) {
    if (report.direction == '>' && report.bytes[1] == command) ++count;
  }
  return count;
}

void VirtualChip::DumpFlash(TVTXHexFile& image) const {
  const std::string path = file("dump-flash.hex");
  Sim("dump", {"--flash", path});
  image.LoadFromFile(path);
}

void VirtualChip::DumpEEPROM(TVTXHexFile& image) const {
  const std::string path = file("dump-eeprom.hex");
  Sim("dump", {"--eeprom", path});
  image.LoadFromFile(path);
}

std::unique_ptr<TVTXHexFile> VirtualChip::Flash() const {
  auto image = std::make_unique<TVTXHexFile>();
  DumpFlash(*image);
  return image;
}

std::unique_ptr<TVTXHexFile> VirtualChip::EEPROM() const {
  auto image = std::make_unique<TVTXHexFile>();
  DumpEEPROM(*image);
  return image;
}

void VirtualChip::LoadFlash(const TVTXHexFile& image) const {
  const std::string path = file("load-flash.hex");
  image.SaveToFile(path);
  Sim("load", {"--flash", path});
}

EnvironmentChanges VirtualChip::Environment() const {
  return {{"FLASHET_LIBPATH", SimLibPath()}, {"FLASHET_SIM_CHIP", folder_}};
}

void VirtualChip::BindThisProcess() const {
  setenv("FLASHET_LIBPATH", SimLibPath().c_str(), 1);
  setenv("FLASHET_SIM_CHIP", folder_.c_str(), 1);
}

ProcessResult VirtualChip::RunCmd(const std::vector<std::string>& words,
                                  ErrorStream error_stream) const {
  return RunProcess(StagedProgram("FlashetCmd"), words, Environment(), error_stream);
}

std::string ShortForm(const CommandReport& request) {
  // How many parameter bytes (from byte 2 on) place each request.
  static const std::map<uint8_t, int> kPlacing = {
      {CMD_SPI_INSTRUCTION, 4}, {CMD_READ_SIGNATURE, 1},  {CMD_LOAD_FLASH_PAGE, 2},
      {CMD_READ_FLASH, 3},      {CMD_WRITE_LOCK, 1},      {CMD_READ_EEPROM, 2},
      {CMD_WRITE_EEPROM, 2},    {CMD_WRITE_FLASH_PAGE, 2}, {CMD_SET_SPI_CLOCK, 1},
      {CMD_SET_EXT_ADDRESS, 1}, {CMD_WRITE_FLASH, 3}};
  std::string text = HexByte(request[1]);
  const auto placing = kPlacing.find(request[1]);
  const int count = placing == kPlacing.end() ? 0 : placing->second;
  for (int i = 0; i < count; ++i) text += " " + HexByte(request[static_cast<size_t>(2 + i)]);
  return text;
}

}  // namespace flashet::test
