// The real transport: the four exports the core binds, over one HID interface of the
// programmer, and the optional listing export. Library-wide state lives for one load of the
// library; the core loads it afresh for every operation.
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "hidport/hid_device_access.h"
#include "transport/hidport_abi.h"
#include "transport/programmer_choice.h"
#include "transport/programmer_list_abi.h"

namespace flashet::hidport {
namespace {

constexpr size_t kMaxDevicePaths = 10;
constexpr uint32_t kLargestId = 0xFFFF;

struct TransportState {
  std::optional<HidApi> hid;              // started by CUSBDevice, ended by CUSBDisconnect
  std::vector<std::string> device_paths;  // matches of the last search, enumeration order
  std::optional<HidDevice> device;        // the first match (or the one asked for), open
};

// Destroyed when the library is unloaded, so even a forgotten disconnect closes the device.
TransportState state;

void Disconnect() {
  state.device.reset();
  state.device_paths.clear();
  state.hid.reset();
}

bool FindAndOpen(uint32_t vendor_id, uint32_t product_id) {
  // The device reports 16-bit ids; a wider argument names no device.
  if (vendor_id > kLargestId || product_id > kLargestId) return false;
  state.hid = HidApi::Start();
  if (!state.hid.has_value()) return false;
  // With a programmer named, only it qualifies, wherever it stands in the enumeration; two
  // processes on one bench then never open each other's programmer.
  const std::optional<std::string> wanted = WantedProgrammer();
  for (const HidInterface& interface : state.hid->FindInterfaces(
           static_cast<uint16_t>(vendor_id), static_cast<uint16_t>(product_id))) {
    if (state.device_paths.size() == kMaxDevicePaths) break;
    if (!wanted || IsWantedProgrammer(*wanted, interface.serial_number, interface.path)) {
      state.device_paths.push_back(interface.path);
    }
  }
  if (state.device_paths.empty()) return false;
  state.device = HidDevice::Open(state.device_paths.front());
  return state.device.has_value();
}

// Report id first, then the report; the reply lands in the same layout. The caller's buffer is
// written only when a report really came in.
bool ReadReport(uint8_t* buffer, size_t length) {
  if (!state.device.has_value() || buffer == nullptr || length < 2) return false;
  std::vector<uint8_t> payload(length - 1);
  const size_t received = state.device->Read(payload.data(), payload.size(), kReportReadTimeoutMs);
  if (received == 0) return false;
  buffer[0] = 0;
  std::memcpy(buffer + 1, payload.data(), received);
  std::memset(buffer + 1 + received, 0, payload.size() - received);
  return true;
}

bool WriteReport(const uint8_t* report, size_t length) {
  if (!state.device.has_value() || report == nullptr || length == 0) return false;
  return state.device->Write(report, length);
}

size_t LengthOf(int32_t length) { return length > 0 ? static_cast<size_t>(length) : 0; }

// Lists without disturbing an open device: hidapi is started here only when it is not running.
bool ListProgrammers(uint32_t vendor_id, uint32_t product_id, CUSBListCallback found,
                     void* context) {
  if (found == nullptr) return false;
  if (vendor_id > kLargestId || product_id > kLargestId) return true;
  std::optional<HidApi> own_start;
  if (!state.hid.has_value()) {
    own_start = HidApi::Start();
    if (!own_start.has_value()) return false;
  }
  const HidApi& hid = state.hid.has_value() ? *state.hid : *own_start;
  for (const HidInterface& interface : hid.FindInterfaces(static_cast<uint16_t>(vendor_id),
                                                           static_cast<uint16_t>(product_id))) {
    found(context, interface.serial_number.c_str(), interface.path.c_str());
  }
  return true;
}

}  // namespace
}  // namespace flashet::hidport

using flashet::hidport::Disconnect;
using flashet::hidport::FindAndOpen;
using flashet::hidport::LengthOf;
using flashet::hidport::ListProgrammers;
using flashet::hidport::ReadReport;
using flashet::hidport::WriteReport;

// Running out of memory inside the transport counts as "nothing found / nothing moved": an
// exception must not cross into a caller that only speaks C.
extern "C" {

__attribute__((visibility("default"))) int32_t CUSBDevice(uint32_t vendor_id, uint32_t product_id) {
  Disconnect();
  try {
    if (FindAndOpen(vendor_id, product_id)) return 1;
  } catch (const std::bad_alloc&) {
  }
  Disconnect();
  return 0;
}

__attribute__((visibility("default"))) int32_t CUSBWrite(const uint8_t* report, int32_t length) {
  return WriteReport(report, LengthOf(length)) ? 1 : 0;
}

__attribute__((visibility("default"))) int32_t CUSBRead(uint8_t* buffer, int32_t length) {
  try {
    return ReadReport(buffer, LengthOf(length)) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

__attribute__((visibility("default"))) int32_t CUSBDisconnect() {
  Disconnect();
  return 1;
}

__attribute__((visibility("default"))) int32_t CUSBList(uint32_t vendor_id, uint32_t product_id,
                                                        CUSBListCallback found, void* context) {
  try {
    return ListProgrammers(vendor_id, product_id, found, context) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&CUSBDevice), CUSBDeviceFunction>);
static_assert(std::is_same_v<decltype(&CUSBWrite), CUSBWriteFunction>);
static_assert(std::is_same_v<decltype(&CUSBRead), CUSBReadFunction>);
static_assert(std::is_same_v<decltype(&CUSBDisconnect), CUSBDisconnectFunction>);
static_assert(std::is_same_v<decltype(&CUSBList), CUSBListFunction>);
