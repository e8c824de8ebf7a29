#include "platform/usb_power.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/error.h"

namespace flashet {
namespace {

constexpr std::string_view kProgrammerVendor = "16d0";
constexpr std::string_view kProgrammerProduct = "0026";
constexpr std::string_view kPowerControl = "/power/control";

// The first line of a small sysfs attribute without surrounding white space; absent when
// it cannot be read.
std::optional<std::string> ReadAttribute(const std::string& file) {
  std::ifstream stream(file);
  if (!stream) return std::nullopt;
  std::string text;
  std::getline(stream, text);
  if (stream.bad()) return std::nullopt;
  const auto is_space = [](unsigned char c) { return std::isspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), is_space));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), is_space).base(), text.end());
  return text;
}

bool SameHexId(const std::optional<std::string>& value, std::string_view expected) {
  if (!value || value->size() != expected.size()) return false;
  return std::equal(value->begin(), value->end(), expected.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

bool IsMissingRights(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

bool IsDeviceGone(int error_number) { return error_number == ENOENT || error_number == ENODEV; }

}  // namespace

std::string InstalledUdevRulePath() { return FLASHET_UDEV_RULE_PATH; }

std::string EnhancedPowerManagementError() {
  return "Your OS uses Enhanced Power Management mode for Flashet - it will cause problems. "
         "The udev rule installed with Flashet, " + InstalledUdevRulePath() +
         ", switches it off for the programmer: reload the udev rules (udevadm control --reload) "
         "and plug the programmer in again.";
}

std::string UsbSysfsRoot() {
  const char* moved = std::getenv("FLASHET_SYSFS_USB_ROOT");
  if (moved != nullptr && moved[0] != '\0') return moved;
  return "/sys/bus/usb/devices";
}

std::vector<std::string> ProgrammerUsbDevices(const std::string& sysfs_root) {
  std::vector<std::string> devices;
  std::error_code error;
  std::filesystem::directory_iterator entries(sysfs_root, error);
  if (error) return devices;
  for (const std::filesystem::directory_entry& entry : entries) {
    const std::string folder = entry.path().string();
    if (SameHexId(ReadAttribute(folder + "/idVendor"), kProgrammerVendor) &&
        SameHexId(ReadAttribute(folder + "/idProduct"), kProgrammerProduct)) {
      devices.push_back(folder);
    }
  }
  std::sort(devices.begin(), devices.end());
  return devices;
}

std::optional<std::int32_t> ReadEnhancedPowerManagement(const std::string& device_folder) {
  const std::optional<std::string> control = ReadAttribute(device_folder + std::string(kPowerControl));
  if (control == "auto") return 1;
  if (control == "on") return 0;
  return std::nullopt;
}

void DisableEnhancedPowerManagement(const std::string& device_folder) {
  const std::string file = device_folder + std::string(kPowerControl);
  const int fd = open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    const int error_number = errno;
    if (IsDeviceGone(error_number)) return;
    if (IsMissingRights(error_number)) throw Error(EnhancedPowerManagementError());
    throw Error(file + ": " + std::strerror(error_number));
  }
  constexpr std::string_view kOn = "on";
  ssize_t written = -1;
  do {
    written = write(fd, kOn.data(), kOn.size());
  } while (written < 0 && errno == EINTR);
  const int write_error = written < 0 ? errno : 0;
  const bool short_write = written >= 0 && static_cast<size_t>(written) != kOn.size();
  const int close_error = close(fd) != 0 ? errno : 0;
  const int error_number = write_error != 0 ? write_error : close_error;
  if (error_number != 0) {
    if (IsDeviceGone(error_number)) return;
    if (IsMissingRights(error_number)) throw Error(EnhancedPowerManagementError());
    throw Error(file + ": " + std::strerror(error_number));
  }
  if (short_write) throw Error(file + ": the setting was written only in part");
}

void ClearEnhancedPowerManagement(const std::string& sysfs_root) {
  std::vector<std::string> enabled;
  for (const std::string& device : ProgrammerUsbDevices(sysfs_root)) {
    if (ReadEnhancedPowerManagement(device) == 1) enabled.push_back(device);
  }
  for (const std::string& device : enabled) DisableEnhancedPowerManagement(device);
}

}  // namespace flashet
