#include "cmd/socket_probe.h"

#include <algorithm>
#include <cstdint>

#include "core/chip.h"
#include "core/link.h"
#include "core/message.h"

namespace flashet::cmd {
namespace {

// The clock a chip of any speed answers at: 1 kHz.
constexpr int kSlowClock = 0;

bool ProgrammerAttached() {
  const ProgrammerSession session;
  // Another operation of this process holds it: it is attached.
  if (!session.claimed()) return true;
  return OpenProgrammer(kProgrammerProductId, kProgrammerVendorId);
}

}  // namespace

SocketState ProbeSocket() {
  const ScopedMessageSink quiet({});
  if (!ProgrammerAttached()) return SocketState::kNoProgrammer;
  Signature signature{};
  if (!SetSPIClock(kSlowClock) || !ReadSignature(signature)) return SocketState::kEmpty;
  const auto all = [&](uint8_t value) {
    return std::all_of(signature.begin(), signature.end(),
                       [&](uint8_t byte) { return byte == value; });
  };
  return all(0x00) || all(0xFF) ? SocketState::kEmpty : SocketState::kChip;
}

}  // namespace flashet::cmd
