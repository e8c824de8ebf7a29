#pragma once
// The device database: devices.xml, loaded once per process and kept until it ends, plus the
// current device, a cursor that every search moves and every accessor reads at the moment of
// the call. Accessors called with no device current throw Error("No device selected."); a
// device lacking a required element throws an Error naming the element and the device. Integer
// texts that do not convert throw the conversion error of ParseIntegerText.
#include <cstdint>
#include <string>

namespace flashet {

// LibPath + "AVR/devices.xml" through LoadDeviceFile. True when the database is loaded.
bool OpenMCLibrary();
// Loads `path` unless a database is loaded already (then true at once, whatever the path);
// makes the first device current. False when the file cannot be read or parsed.
bool LoadDeviceFile(const std::string& path);

bool SelectFirstDevice();
bool SelectNextDevice();

// The window's device list, as FillDeviceList needs it.
class DeviceListControl {
 public:
  virtual ~DeviceListControl() = default;
  virtual void AppendEntry(const std::string& caption) = 0;
  virtual int EntryCount() const = 0;
  virtual void SelectFirstEntry() = 0;
  virtual void Repaint() = 0;
};
void FillDeviceList(DeviceListControl& list);

// The first device whose NAME equals `name`, ignoring ASCII letter case. No message.
bool FindDeviceByName(const std::string& name);
// The first device with this signature; logs "... recognized as NAME." or "... not known.".
bool FindDeviceBySignature(uint8_t b1, uint8_t b2, uint8_t b3);

std::string GetDeviceName();
bool IsFlashPaged();
int32_t GetFlashPageSize();
uint32_t GetFlashMemorySize();
int32_t GetEEPROMMemorySize();
// Whether the current device has a POLL_RDY element.
bool HasPollReady();

}  // namespace flashet
