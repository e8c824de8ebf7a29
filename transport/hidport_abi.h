#pragma once
// The transport contract: the four exports of a transport library (hidport.so), shared by the
// real HID transport, the virtual programmer and the core that binds either of them by path.
// It lives apart from all three so that none of them includes another's folder. Results are booleans:
// 1 when the report really went out or came in (or the device was found and opened), 0 otherwise;
// a read that fails leaves the caller's buffer untouched.
#include <cstdint>

extern "C" {

// Finds the first programmer with this vendor and product id (16-bit values; larger ones never
// match) and opens it.
using CUSBDeviceFunction = int32_t (*)(uint32_t vendor_id, uint32_t product_id);
// Sends one report: byte 0 the report id (0), then the 64 bytes of the output report.
using CUSBWriteFunction = int32_t (*)(const uint8_t* report, int32_t length);
// Receives one report into `buffer` (report id 0, then 64 bytes), waiting at most 1000 ms.
using CUSBReadFunction = int32_t (*)(uint8_t* buffer, int32_t length);
// Closes the device and frees everything; safe to call twice.
using CUSBDisconnectFunction = int32_t (*)();

}  // extern "C"

namespace flashet {
inline constexpr int kReportSize = 65;
inline constexpr int kReportReadTimeoutMs = 1000;
}  // namespace flashet
