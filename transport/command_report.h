#pragma once
// One exchange with the programmer: the 65-byte report the transport's CUSBWrite sends and its
// CUSBRead fills. Byte 0 the report id (0), byte 1 the command code (in a reply a status or
// value), bytes 2 to 64 parameters or reply data. A reply is read into the request's own buffer,
// so bytes the reply does not deliver keep their request values.
#include <array>
#include <cstdint>

#include "transport/hidport_abi.h"

namespace flashet {

using CommandReport = std::array<uint8_t, kReportSize>;

}  // namespace flashet
