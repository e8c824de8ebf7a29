#include "tests/chip/virtual_chip.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "core/device_database.h"
#include "core/message.h"
#include "platform/hex_text.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ToolCommand(const std::string& command, const std::string& folder,
                        const std::vector<std::string>& arguments) {
  std::string line = ShellQuoted(StagedProgram("flashet-sim")) + " " + ShellQuoted(command) +
                     " " + ShellQuoted(folder);
  for (const std::string& argument : arguments) line += " " + ShellQuoted(argument);
  return line;
}

}  // namespace

std::vector<LoggedMessage> InFrame(std::vector<LoggedMessage> own) {
  own.insert(own.begin(), {kEnteringLine, kEnabledLine});
  own.push_back(kDisableLine);
  return own;
}

std::vector<std::string> FramedRequests(std::vector<std::string> own) {
  own.insert(own.begin(), {"65", "01"});
  own.push_back("10");
  return own;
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

VirtualChip::VirtualChip(const std::string& device, const std::string& devices_file)
    : folder_(temp_.file("chip")) {
  setenv("FLASHET_LIBPATH", SimLibPath().c_str(), 1);
  setenv("FLASHET_SIM_CHIP", folder_.c_str(), 1);
  Tool("create", {"--device", device, "--devices", devices_file});
}

void VirtualChip::Tool(const std::string& command,
                       const std::vector<std::string>& arguments) const {
  const std::string line = ToolCommand(command, folder_, arguments);
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

std::string VirtualChip::ToolOutput(const std::string& command,
                                    const std::vector<std::string>& arguments) const {
  const std::string line = ToolCommand(command, folder_, arguments);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), &pclose);
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << line;
    return {};
  }
  std::string output;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
    output.append(buffer.data(), got);
  }
  return output;
}

void VirtualChip::Fault(const std::string& option, const std::string& value) const {
  std::vector<std::string> arguments = {option};
  if (!value.empty()) arguments.push_back(value);
  Tool("fault", arguments);
}

void VirtualChip::StartTrace() const {
  Tool("trace", {"off"});
  std::filesystem::remove(folder_ + "/trace.log");
  Tool("trace", {"on"});
}

std::string VirtualChip::Shown(const std::string& item) const {
  std::istringstream lines(ToolOutput("show"));
  const std::string prefix = item + ": ";
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  ADD_FAILURE() << "flashet-sim show printed no " << item;
  return {};
}

std::vector<TracedReport> VirtualChip::Trace() const { return ReadTrace(folder_); }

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
  const std::string file = temp_.file("dump-flash.hex");
  Tool("dump", {"--flash", file});
  image.LoadFromFile(file);
}

void VirtualChip::DumpEEPROM(TVTXHexFile& image) const {
  const std::string file = temp_.file("dump-eeprom.hex");
  Tool("dump", {"--eeprom", file});
  image.LoadFromFile(file);
}

void VirtualChip::LoadFlash(const TVTXHexFile& image) const {
  const std::string file = temp_.file("load-flash.hex");
  image.SaveToFile(file);
  Tool("load", {"--flash", file});
}

std::string ShippedDevicesFile() { return SourceFile("data/AVR/devices.xml"); }
std::string TestDevicesFile() { return SourceFile("tests/chip/test_devices.xml"); }

std::vector<std::string> DeviceNames(const std::string& devices_file) {
  std::vector<std::string> names;
  if (!LoadDeviceFile(devices_file)) return names;
  for (bool more = SelectFirstDevice(); more; more = SelectNextDevice()) {
    names.push_back(GetDeviceName());
  }
  return names;
}

void VirtualChipTest::TearDown() {
  // Every operation must end with the link closed, whatever way it ended.
  EXPECT_FALSE(SimTransportLoaded()) << "the transport library was left loaded";
}

VirtualChip& VirtualChipTest::UseDevice(const std::string& device,
                                        const std::string& devices_file) {
  EXPECT_TRUE(LoadDeviceFile(devices_file)) << devices_file;
  chip_ = std::make_unique<VirtualChip>(device, devices_file);
  EXPECT_TRUE(FindDeviceByName(device)) << device;
  return *chip_;
}

std::vector<std::string> VirtualChipTest::Texts() const {
  std::vector<std::string> texts;
  for (const LoggedMessage& message : log_.messages()) texts.push_back(message.text);
  return texts;
}

bool SimTransportLoaded() {
  std::error_code error;
  const std::filesystem::path library =
      std::filesystem::canonical(SimLibPath() + "hidport/hidport.so", error);
  if (error) return false;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && line.substr(slash) == library.string()) return true;
  }
  return false;
}

}  // namespace flashet::test
