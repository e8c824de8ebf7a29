/*
 * Runs the virtual programmer through the C functions of a privately loaded transport library.
 * Open loads it, points it at one chip folder through the environment, and hands out the link only
 * when the device call answers 1. Reports then pass through Write and Read until the destructor
 * disconnects, and the process-wide link_open flag refuses a second link until then.
 */
#include "tests/hidapi_standin/virtual_link.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "tests/support/scoped_env.h"
#include "transport/programmer_choice.h"

namespace flashet::standin {
namespace {

constexpr uint32_t kVendorId = 0x16D0;
constexpr uint32_t kProductId = 0x0026;

bool link_open = false;

}  // namespace

VirtualLink::VirtualLink(DynamicLibrary library)
    : library_(std::move(library)),
      device_(library_.ResolveAs<CUSBDeviceFunction>("CUSBDevice")),
      write_(library_.ResolveAs<CUSBWriteFunction>("CUSBWrite")),
      read_(library_.ResolveAs<CUSBReadFunction>("CUSBRead")),
      disconnect_(library_.ResolveAs<CUSBDisconnectFunction>("CUSBDisconnect")) {}

std::unique_ptr<VirtualLink> VirtualLink::Open(const std::string& chip_folder) {
  if (link_open) return nullptr;
  std::unique_ptr<VirtualLink> link(new VirtualLink(DynamicLibrary(FLASHET_SIM_TRANSPORT)));
  // The virtual transport reads its chip folder and the programmer choice from the environment,
  // which here name the bench, not this one device.
  const test::ScopedEnv chip("FLASHET_SIM_CHIP", chip_folder);
  const test::ScopedEnv choice(kProgrammerChoiceVariable, std::nullopt);
  // Returning here destroys the link, which disconnects it; link_open has not been set yet.
  if (link->device_(kVendorId, kProductId) != 1) return nullptr;
  link_open = true;
  return link;
}

VirtualLink::~VirtualLink() {
  // Members are destroyed after this body, so library_ still holds the function being called.
  disconnect_();
  link_open = false;
}

bool VirtualLink::Write(const uint8_t* report, size_t length) const {
  return write_(report, static_cast<int32_t>(length)) == 1;
}

bool VirtualLink::Read(std::array<uint8_t, kReportSize>& report) const {
  return read_(report.data(), kReportSize) == 1;
}

}  // namespace flashet::standin
