#pragma once
// The optional fifth export of a transport library: every attached programmer, so that a bench
// with several can tell them apart. Only the core's transport binding looks it up (by name, when
// present), for `FlashetCmd --list-programmers` and the production record; the four exports of
// hidport_abi.h neither need nor change with it.
#include <cstdint>

extern "C" {

// Called once per programmer, in the system's enumeration order. Both texts are valid only
// during the call; the serial number is empty when the device reports none.
using CUSBListCallback = void (*)(void* context, const char* serial_number,
                                  const char* device_path);
// Lists the programmers with this vendor and product id (16-bit values; larger ones never
// match). 1 when the list is complete (possibly empty), 0 when the system's device list could
// not be read.
using CUSBListFunction = int32_t (*)(uint32_t vendor_id, uint32_t product_id,
                                     CUSBListCallback found, void* context);

}  // extern "C"

namespace flashet {
inline constexpr const char* kListExportName = "CUSBList";
}  // namespace flashet
