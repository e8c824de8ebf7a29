/*
 * Wraps hidapi in two move-only owners: HidApi holds the library's start and lists interfaces,
 * HidDevice holds one open handle and moves reports. A path found by FindInterfaces is what
 * HidDevice::Open takes. Failures come back as empty optionals, false or 0.
 */
#include "hidport/hid_device_access.h"

#include <hidapi.h>

#include <memory>
#include <utility>

namespace flashet::hidport {

std::optional<HidApi> HidApi::Start() {
  if (hid_init() != 0) return std::nullopt;
  // The temporary is moved into the optional, which clears its started_, so its destructor does
  // not call hid_exit.
  return HidApi();
}

HidApi::~HidApi() {
  if (started_) hid_exit();
}

HidApi::HidApi(HidApi&& other) noexcept : started_(std::exchange(other.started_, false)) {}

HidApi& HidApi::operator=(HidApi&& other) noexcept {
  // Without this test, a self-move would call hid_exit and still leave started_ true.
  if (this != &other) {
    if (started_) hid_exit();
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

namespace {

// hidapi hands out serial numbers as wide text; a bench names them in the environment as UTF-8.
std::string Utf8(const wchar_t* text) {
  std::string utf8;
  if (text == nullptr) return utf8;
  for (; *text != L'\0'; ++text) {
    // Each wchar_t is taken as a whole code point. U+00E9 takes the two-byte branch and becomes
    // 0xC3 0xA9.
    const auto code = static_cast<uint32_t>(*text);
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
      utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

std::vector<HidInterface> HidApi::FindInterfaces(uint16_t vendor_id, uint16_t product_id) const {
  std::vector<HidInterface> interfaces;
  // hid_enumerate treats an id of 0 as "any", so every entry is checked against both ids.
  const std::unique_ptr<hid_device_info, decltype(&hid_free_enumeration)> devices(
      hid_enumerate(vendor_id, product_id), &hid_free_enumeration);
  for (const hid_device_info* device = devices.get(); device != nullptr; device = device->next) {
    if (device->vendor_id == vendor_id && device->product_id == product_id && device->path != nullptr) {
      // Path and serial number are copied into strings here, because the list is freed on return.
      interfaces.push_back({device->path, Utf8(device->serial_number)});
    }
  }
  return interfaces;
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
    // The old handle is closed before the new one is taken over; on a self-move that would leave a
    // closed handle in use, hence the test above.
    if (handle_ != nullptr) hid_close(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool HidDevice::Write(const uint8_t* report, size_t length) const {
  const int written = hid_write(handle_, report, length);
  // The sign is tested first because hid_write returns -1 on error, which the cast would turn into
  // a huge count. A partial write counts as failure.
  return written >= 0 && static_cast<size_t>(written) == length;
}

size_t HidDevice::Read(uint8_t* payload, size_t capacity, int timeout_ms) const {
  const int received = hid_read_timeout(handle_, payload, capacity, timeout_ms);
  // Time-out (0) and error (-1) both become 0, so the caller cannot tell them apart.
  return received > 0 ? static_cast<size_t>(received) : 0;
}

}  // namespace flashet::hidport
