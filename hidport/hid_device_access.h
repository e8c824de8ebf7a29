#pragma once
// The only place that talks to hidapi (hidraw backend): library start and end, listing the HID
// interfaces of one vendor and product, and one open device moving single reports.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct hid_device_;

namespace flashet::hidport {

// One HID interface as the system lists it.
struct HidInterface {
  std::string path;
  std::string serial_number;  // UTF-8; empty when the device reports none
};

// hid_init for the lifetime of the object, hid_exit at its end.
class HidApi {
 public:
  // Empty when hidapi cannot start.
  static std::optional<HidApi> Start();
  ~HidApi();
  HidApi(HidApi&& other) noexcept;
  HidApi& operator=(HidApi&& other) noexcept;
  HidApi(const HidApi&) = delete;
  HidApi& operator=(const HidApi&) = delete;

  // Every interface whose ids equal these exactly, in enumeration order.
  std::vector<HidInterface> FindInterfaces(uint16_t vendor_id, uint16_t product_id) const;

 private:
  HidApi() = default;
  bool started_ = true;
};

// One opened HID interface, closed at the end of the object's life.
class HidDevice {
 public:
  // Empty when the path cannot be opened.
  static std::optional<HidDevice> Open(const std::string& path);
  ~HidDevice();
  HidDevice(HidDevice&& other) noexcept;
  HidDevice& operator=(HidDevice&& other) noexcept;
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // Sends `length` bytes, the report id first. True when all of them went out.
  bool Write(const uint8_t* report, size_t length) const;
  // Waits at most `timeout_ms` for one input report and stores up to `capacity` of its bytes
  // (without the report id). The count stored, or 0 on time-out or error.
  size_t Read(uint8_t* payload, size_t capacity, int timeout_ms) const;

 private:
  explicit HidDevice(hid_device_* handle) : handle_(handle) {}
  hid_device_* handle_;
};

}  // namespace flashet::hidport
