#include "hidport/hid_device_access.h"

#include <hidapi.h>

#include <memory>
#include <utility>

namespace flashet::hidport {

std::optional<HidApi> HidApi::Start() {
  if (hid_init() != 0) return std::nullopt;
  return HidApi();
}

HidApi::~HidApi() {
  if (started_) hid_exit();
}

HidApi::HidApi(HidApi&& other) noexcept : started_(std::exchange(other.started_, false)) {}

HidApi& HidApi::operator=(HidApi&& other) noexcept {
  if (this != &other) {
    if (started_) hid_exit();
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

std::vector<std::string> HidApi::FindPaths(uint16_t vendor_id, uint16_t product_id,
                                           size_t limit) const {
  std::vector<std::string> paths;
  // hid_enumerate treats an id of 0 as "any", so every entry is checked against both ids.
  const std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> devices(
      hid_enumerate(vendor_id, product_id), &hid_free_enumeration);
  for (const hid_device_info* device = devices.get(); device != nullptr && paths.size() < limit;
       device = device->next) {
    if (device->vendor_id == vendor_id && device->product_id == product_id && device->path != nullptr) {
      paths.emplace_back(device->path);
    }
  }
  return paths;
}

std::optional<HidDevice> HidDevice::Open(const std::string& path) {
  hid_device* const handle = hid_open_path(path.c_str());
  if (handle == nullptr) return std::nullopt;
  return HidDevice(handle);
}

HidDevice::~HidDevice() {
  if (handle_ != nullptr) hid_close(handle_);
}

HidDevice::HidDevice(HidDevice&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

HidDevice& HidDevice::operator=(HidDevice&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) hid_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool HidDevice::Write(const uint8_t* report, size_t length) const {
  const int written = hid_write(handle_, report, length);
  return written >= 0 && static_cast<size_t>(written) == length;
}

size_t HidDevice::Read(uint8_t* payload, size_t capacity, int timeout_ms) const {
  const int received = hid_read_timeout(handle_, payload, capacity, timeout_ms);
  return received > 0 ? static_cast<size_t>(received) : 0;
}

}  // namespace flashet::hidport
