#pragma once
// One binding of a transport library (hidport.so): the library loaded by its absolute path and
// its four exports resolved, released when the object goes out of scope. The link keeps exactly
// one for the length of an operation. Listing the attached programmers binds the library the
// same way, for the optional listing export alone.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dynlib.h"
#include "transport/command_report.h"
#include "transport/hidport_abi.h"

namespace flashet {

// One attached programmer as the transport lists it: the serial number is empty when the device
// reports none.
struct ListedProgrammer {
  std::string serial_number;
  std::string device_path;
};

class TransportBinding {
 public:
  // Loads `library_path` and resolves CUSBDevice, CUSBDisconnect, CUSBWrite, CUSBRead in this
  // order. Throws Error("hidport library error! <code>") when the library cannot be loaded (126,
  // also for a path that is not absolute) or an export is missing (127); nothing stays loaded.
  explicit TransportBinding(const std::string& library_path);

  bool Device(uint32_t vendor_id, uint32_t product_id) const;
  void Disconnect() const;
  // True when the whole report went out / a reply came in (a failed read leaves it untouched).
  bool Write(const CommandReport& report) const;
  bool Read(CommandReport& report) const;

  // Loads `library_path` as the constructor does and lists the programmers with these ids
  // through its listing export (transport/programmer_list_abi.h), in the system's order; the
  // library is released before it returns. The four exports are not needed. Throws Error:
  // "hidport library error! <code>" when the library cannot be loaded, "The transport
  // <library_path> cannot list programmers." when it has no listing export, and "Listing
  // programmers failed!" when the system's device list could not be read.
  static std::vector<ListedProgrammer> ListProgrammers(const std::string& library_path,
                                                       uint32_t vendor_id, uint32_t product_id);

 private:
  static DynamicLibrary Load(const std::string& library_path);

  DynamicLibrary library_;
  CUSBDeviceFunction device_ = nullptr;
  CUSBDisconnectFunction disconnect_ = nullptr;
  CUSBWriteFunction write_ = nullptr;
  CUSBReadFunction read_ = nullptr;
};

}  // namespace flashet
