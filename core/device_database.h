#pragma once
// The device database: devices.xml, loaded once per process and kept until it ends, plus the
// current device, a cursor that every search moves and every accessor reads at the moment of
// the call. Accessors called with no device current throw Error("No device selected."); a
// device lacking a required element throws an Error naming the element and the device. Integer
// texts that do not convert throw the conversion error of ParseIntegerText.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/hooks.h"
#include "core/xml_tree.h"

namespace flashet {

// LibPath + "AVR/devices.xml" through LoadDeviceFile. True when the database is loaded.
bool OpenMCLibrary();
// Loads `path` unless a database is loaded already (then true at once, whatever the path);
// makes the first device current. False when the file cannot be read or parsed.
bool LoadDeviceFile(const std::string& path);

bool SelectFirstDevice();
bool SelectNextDevice();

void FillDeviceList(DeviceListControl& list);

// The first device whose NAME equals `name`, ignoring ASCII letter case. No message.
bool FindDeviceByName(const std::string& name);
// The first device with this signature; logs "... recognized as NAME." or "... not known.".
// A search that raises an error (a broken signature text) leaves no device current.
bool FindDeviceBySignature(uint8_t b1, uint8_t b2, uint8_t b3);

std::string GetDeviceName();
bool IsFlashPaged();
int32_t GetFlashPageSize();
// Throws when the text is negative rather than handing on a wrapped-around size.
uint32_t GetFlashMemorySize();
int32_t GetEEPROMMemorySize();
// Whether the current device has a POLL_RDY element.
bool HasPollReady();

class IndexedDeviceFile;

// One parsed devices.xml with its cursor. The free functions above work on the one
// process-wide instance (ProcessDeviceDatabase); tests may build their own.
// Loading is safe from any number of threads at once: the file is read once, a second caller
// waits for that load and gets its result. The cursor is not: one caller at a time moves it.
// A file with a matching index beside it (core/device_index.h) is not parsed as a whole: the
// searches run over the index and only the devices made current are parsed; every answer is
// the same as from the whole tree.
class DeviceDatabase {
 public:
  DeviceDatabase();
  ~DeviceDatabase();
  DeviceDatabase(const DeviceDatabase&) = delete;
  DeviceDatabase& operator=(const DeviceDatabase&) = delete;

  bool LoadDeviceFile(const std::string& path);
  bool IsLoaded() const { return loaded_.load(std::memory_order_acquire); }
  // Whether the file was loaded through its index.
  bool IsIndexed() const { return indexed_ != nullptr; }

  bool SelectFirstDevice();
  bool SelectNextDevice();
  void FillDeviceList(DeviceListControl& list);
  bool FindDeviceByName(const std::string& name);
  bool FindDeviceBySignature(uint8_t b1, uint8_t b2, uint8_t b3);

  bool HasCurrentDevice() const { return static_cast<bool>(current_); }
  // Throws Error("No device selected.") when none is current.
  XmlElement CurrentDevice() const;

  std::string DeviceName() const;
  bool IsFlashPaged() const;
  int32_t FlashPageSize() const;
  uint32_t FlashMemorySize() const;
  int32_t EEPROMMemorySize() const;
  bool HasPollReady() const;

 private:
  bool SignatureMatches(XmlElement device, const uint8_t (&bytes)[3]) const;
  // Makes the first device with this signature current; none when there is no such device.
  bool MoveToSignature(const uint8_t (&bytes)[3]);
  // Makes the indexed device at `position` current, or none when it is past the last.
  bool SelectIndexed(std::size_t position);

  // Written once under load_mutex_, before loaded_ is set; read only after it is seen set.
  std::mutex load_mutex_;
  std::atomic<bool> loaded_{false};
  std::optional<XmlDocument> document_;
  std::unique_ptr<IndexedDeviceFile> indexed_;
  XmlElement current_;
  std::size_t current_position_ = 0;  // of current_ among the indexed devices
};

DeviceDatabase& ProcessDeviceDatabase();

// Reading a device element, for the database and the fuse and lock definitions. Errors name the
// device by its NAME (or its position when it has none) and the element by its path.
std::string DescribeDevice(XmlElement device);
// `parent`'s first child `name`; throws "Device description of <device> has no <path> element."
// where path is `where` + "/" + name (or name alone when `where` is empty).
XmlElement RequiredChild(XmlElement device, XmlElement parent, std::string_view name,
                         std::string_view where = {});
// The element's text as integer text.
int32_t ElementInteger(XmlElement element);

}  // namespace flashet
