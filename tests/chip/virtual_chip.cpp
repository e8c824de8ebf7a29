/*
 * Wraps an operation's own log lines and requests in those of a successful link frame, and binds a
 * virtual chip to the core's current device. A test calls UseDevice before chip(), which
 * dereferences a pointer that is null until then. TearDown then looks in the process's memory map
 * for a transport library still loaded.
 */
#include "tests/chip/virtual_chip.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/device_database.h"
#include "tests/support/stage.h"

namespace flashet::test {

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

// The signature reads go inside the frame, after entry: {"X"} becomes 65, 01, 05 00, 05 01, 05 02,
// X, 10.
std::vector<std::string> CheckedFrameRequests(std::vector<std::string> own) {
  own.insert(own.begin(), {"05 00", "05 01", "05 02"});
  return FramedRequests(std::move(own));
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

// A second call destroys the earlier chip, so references to it dangle. The checks are EXPECT
// because ASSERT needs a void function.
VirtualChip& VirtualChipTest::UseDevice(const std::string& device,
                                        const std::string& devices_file) {
  EXPECT_TRUE(LoadDeviceFile(devices_file)) << devices_file;
  chip_ = std::make_unique<VirtualChip>(device, devices_file);
  chip_->BindThisProcess();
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
  // The map lists resolved paths, so symlinks must be resolved before comparing. A path that does
  // not resolve counts as not loaded.
  const std::filesystem::path library =
      std::filesystem::canonical(SimLibPath() + "hidport/hidport.so", error);
  if (error) return false;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // The path is the last column, so it runs from the first slash to the line's end.
    const size_t slash = line.find('/');
    if (slash != std::string::npos && line.substr(slash) == library.string()) return true;
  }
  return false;
}

}  // namespace flashet::test
