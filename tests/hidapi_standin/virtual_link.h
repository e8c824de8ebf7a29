#pragma once
// The programmer behind a stand-in device: the staged virtual transport (flashet-sim's
// hidport.so), loaded privately (RTLD_LOCAL) and opened on one chip folder. The virtual
// transport keeps library-wide state, so one process holds at most one link at a time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "transport/hidport_abi.h"
#include "platform/dynlib.h"

namespace flashet::standin {

class VirtualLink {
 public:
  // Opens the virtual programmer on `chip_folder`; empty when it is not attached (its own
  // faults, a broken folder) or another link is still open.
  static std::unique_ptr<VirtualLink> Open(const std::string& chip_folder);
  ~VirtualLink();
  VirtualLink(const VirtualLink&) = delete;
  VirtualLink& operator=(const VirtualLink&) = delete;

  // One output report, report id first. False when the programmer refused it (gone).
  bool Write(const uint8_t* report, size_t length) const;
  // One input report, report id first, into `report`; false when none is waiting.
  bool Read(std::array<uint8_t, kReportSize>& report) const;

 private:
  explicit VirtualLink(DynamicLibrary library);

  DynamicLibrary library_;
  CUSBDeviceFunction device_;
  CUSBWriteFunction write_;
  CUSBReadFunction read_;
  CUSBDisconnectFunction disconnect_;
};

}  // namespace flashet::standin
