#pragma once
// Small pieces of reporting that the chip operations and the memory transfers share.
#include <cstdint>
#include <string>

namespace flashet {

// A byte as exactly two upper-case hexadecimal digits.
std::string HexByte(uint8_t value);

// True when a report of the open link could not be sent (the link's SendFailedSinceOpen); then
// logs "<failure>: the programmer did not accept a report!" as an error first. A write that
// relied on that report must not report success.
bool LogUnsentReport(const std::string& failure);

}  // namespace flashet
