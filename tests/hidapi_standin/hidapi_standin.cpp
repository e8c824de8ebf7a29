// The hidapi calls the real transport makes, answered from the bench script instead of the
// kernel's hidraw nodes. Reports to and from a programmer go to the virtual programmer on its
// chip folder, so everything above this library runs exactly as with a real programmer.
//
// A read that finds nothing answers 0 at once rather than after the time-out it was given:
// waiting would only slow the tests, and the time-out asked for is recorded for them to check.
#include <hidapi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "tests/hidapi_standin/bench_script.h"
#include "tests/hidapi_standin/standin_observer.h"
#include "tests/hidapi_standin/virtual_link.h"

using flashet::standin::BenchScript;
using flashet::standin::Observed;
using flashet::standin::ReadBenchScript;
using flashet::standin::ScriptedDevice;
using flashet::standin::VirtualLink;

struct hid_device_ {
  ScriptedDevice script;
  std::unique_ptr<VirtualLink> programmer;  // none for a foreign device
  int reports = 0;
};

namespace {

// A device that vanished stays gone for the rest of the process, as an unplugged one would.
std::set<std::string> vanished_paths;

bool Matches(const BenchScript& bench, const ScriptedDevice& device, unsigned short vendor_id,
             unsigned short product_id) {
  if (bench.ignore_filter) return true;
  return (vendor_id == 0 || vendor_id == device.vendor_id) &&
         (product_id == 0 || product_id == device.product_id);
}

char* CopyOf(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = '\0';
  return copy;
}

wchar_t* WideCopyOf(const std::string& text) {
  wchar_t* copy = new wchar_t[text.size() + 1];
  std::transform(text.begin(), text.end(), copy,
                 [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
  copy[text.size()] = L'\0';
  return copy;
}

hid_device_info* InfoOf(const ScriptedDevice& device) {
  auto* info = new hid_device_info{};
  info->path = CopyOf(device.path);
  info->vendor_id = device.vendor_id;
  info->product_id = device.product_id;
  info->serial_number = device.serial_number ? WideCopyOf(*device.serial_number) : nullptr;
  info->bus_type = HID_API_BUS_USB;
  return info;
}

// Counts one report; true once the device has vanished.
bool HasVanished(hid_device* device) {
  const ScriptedDevice& script = device->script;
  if (vanished_paths.count(script.path) != 0) return true;
  if (script.vanish_after && device->reports >= *script.vanish_after) {
    vanished_paths.insert(script.path);
    device->programmer.reset();
    return true;
  }
  ++device->reports;
  return false;
}

}  // namespace

extern "C" {

int hid_init() {
  Observed().started = true;
  return 0;
}

int hid_exit() {
  Observed().started = false;
  return 0;
}

hid_device_info* hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  const BenchScript bench = ReadBenchScript();
  hid_device_info* first = nullptr;
  hid_device_info** next = &first;
  for (const ScriptedDevice& device : bench.devices) {
    if (vanished_paths.count(device.path) != 0) continue;
    if (!Matches(bench, device, vendor_id, product_id)) continue;
    *next = InfoOf(device);
    next = &(*next)->next;
  }
  if (first != nullptr) ++Observed().live_enumerations;
  return first;
}

void hid_free_enumeration(hid_device_info* devices) {
  if (devices != nullptr) --Observed().live_enumerations;
  while (devices != nullptr) {
    hid_device_info* const next = devices->next;
    delete[] devices->path;
    delete[] devices->serial_number;
    delete devices;
    devices = next;
  }
}

hid_device* hid_open_path(const char* path) {
  if (path == nullptr) return nullptr;
  Observed().opened_paths.emplace_back(path);
  if (vanished_paths.count(path) != 0) return nullptr;
  const BenchScript bench = ReadBenchScript();
  const auto found = std::find_if(bench.devices.begin(), bench.devices.end(),
                                  [path](const ScriptedDevice& device) { return device.path == path; });
  if (found == bench.devices.end() || found->open_fails) return nullptr;
  auto device = std::make_unique<hid_device_>();
  device->script = *found;
  if (found->chip_folder) {
    try {
      device->programmer = VirtualLink::Open(*found->chip_folder);
    } catch (const flashet::DynamicLibraryError& failure) {
      std::fprintf(stderr, "hidapi stand-in: %s\n", failure.what());
    }
    if (!device->programmer) return nullptr;
  }
  ++Observed().open_devices;
  return device.release();
}

void hid_close(hid_device* device) {
  if (device == nullptr) return;
  --Observed().open_devices;
  delete device;
}

int hid_write(hid_device* device, const unsigned char* data, size_t length) {
  Observed().last_write_length = length;
  if (device == nullptr || data == nullptr || HasVanished(device)) return -1;
  if (device->script.write_fails) return -1;
  if (device->script.short_write) return length > 0 ? static_cast<int>(length - 1) : 0;
  if (device->programmer && !device->programmer->Write(data, length)) return -1;
  return static_cast<int>(length);
}

int hid_read_timeout(hid_device* device, unsigned char* data, size_t length, int milliseconds) {
  Observed().last_read_timeout_ms = milliseconds;
  if (device == nullptr || data == nullptr || HasVanished(device)) return -1;
  if (device->script.reads_time_out || !device->programmer) return 0;
  std::array<uint8_t, flashet::kReportSize> report{};
  if (!device->programmer->Read(report)) return 0;
  // hidraw hands over the input report without its id: the 64 bytes after report[0].
  const size_t delivered = std::min(length, report.size() - 1);
  std::memcpy(data, report.data() + 1, delivered);
  return static_cast<int>(delivered);
}

}  // extern "C"

namespace flashet::standin {

Observations& Observed() {
  static Observations observations;
  return observations;
}

}  // namespace flashet::standin
