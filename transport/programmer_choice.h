#pragma once
// Which programmer a process wants when several are attached: FLASHET_PROGRAMMER holds the USB
// serial number or the device path of one of them. Unset (or empty), the first match counts,
// as with a single programmer. Shared by the real and the virtual transport.
#include <cstdlib>
#include <optional>
#include <string>

namespace flashet {

inline constexpr const char* kProgrammerChoiceVariable = "FLASHET_PROGRAMMER";

// The programmer named in the environment, read afresh on each call.
inline std::optional<std::string> WantedProgrammer() {
  const char* wanted = std::getenv(kProgrammerChoiceVariable);
  if (wanted == nullptr || *wanted == '\0') return std::nullopt;
  return std::string(wanted);
}

// A whole, exact match of either name: a serial number that merely begins like another must not
// pick the wrong socket.
inline bool IsWantedProgrammer(const std::string& wanted, const std::string& serial_number,
                               const std::string& device_path) {
  return (!serial_number.empty() && wanted == serial_number) || wanted == device_path;
}

}  // namespace flashet
