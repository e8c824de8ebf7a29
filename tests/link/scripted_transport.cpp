// A stand-in programmer for the cases the virtual programmer cannot be asked for: it answers
// each command with the reply bytes named in FLASHET_SCRIPTED_REPLIES, e.g. "12=02,05;65=01"
// (command code = reply bytes 1, 2, ... in hex); commands without a script get an all-zero
// reply. Built a second time without CUSBRead to stand for an incomplete transport library.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "transport/hidport_abi.h"

namespace {

uint8_t last_command = 0;

#ifndef SCRIPTED_TRANSPORT_WITHOUT_READ
std::map<uint8_t, std::vector<uint8_t>> ScriptedReplies() {
  std::map<uint8_t, std::vector<uint8_t>> replies;
  const char* script = std::getenv("FLASHET_SCRIPTED_REPLIES");
  std::istringstream entries(script != nullptr ? script : "");
  std::string entry;
  while (std::getline(entries, entry, ';')) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const auto command = static_cast<uint8_t>(std::stoul(entry.substr(0, equals), nullptr, 16));
    std::istringstream bytes(entry.substr(equals + 1));
    std::string byte;
    while (std::getline(bytes, byte, ',')) {
      replies[command].push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
  }
  return replies;
}
#endif

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t CUSBDevice(uint32_t vendor_id, uint32_t product_id) {
  return vendor_id == 0x16D0 && product_id == 0x0026 ? 1 : 0;
}

__attribute__((visibility("default"))) int32_t CUSBWrite(const uint8_t* report, int32_t length) {
  if (report == nullptr || length < 2) return 0;
  last_command = report[1];
  return 1;
}

#ifndef SCRIPTED_TRANSPORT_WITHOUT_READ
__attribute__((visibility("default"))) int32_t CUSBRead(uint8_t* buffer, int32_t length) {
  if (buffer == nullptr || length < 2) return 0;
  std::memset(buffer, 0, static_cast<size_t>(length));
  const std::vector<uint8_t> reply = ScriptedReplies()[last_command];
  for (size_t i = 0; i < reply.size() && i + 1 < static_cast<size_t>(length); ++i) buffer[i + 1] = reply[i];
  return 1;
}
#endif

__attribute__((visibility("default"))) int32_t CUSBDisconnect() { return 1; }

}  // extern "C"
