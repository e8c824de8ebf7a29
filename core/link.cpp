#include "core/link.h"

#include <chrono>
#include <exception>
#include <optional>
#include <thread>

#include "core/message.h"
#include "core/transport_binding.h"
#include "platform/error.h"
#include "platform/libpath.h"

namespace flashet {
namespace {

// The link's process-wide state: the transport bound for the running operation (empty between
// operations), whether a report failed to go out and how many replies failed to come in since it
// was opened.
std::optional<TransportBinding> bound_transport;
bool send_failed_since_open = false;
int missed_replies_since_open = 0;

constexpr auto kBusyProbePause = std::chrono::milliseconds(100);
constexpr auto kAfterLeavePause = std::chrono::milliseconds(200);

const TransportBinding& OpenTransport() {
  if (!bound_transport.has_value()) throw Error("Programmer not found!");
  return *bound_transport;
}

}  // namespace

CommandReport NewCommandReport(Command command) {
  CommandReport report{};
  report[1] = command;
  return report;
}

bool OpenProgrammer(uint32_t product_id, uint32_t vendor_id) {
  // An operation that left the link open must not leak its device into this one.
  CloseProgrammer();
  bound_transport.emplace(ResolveLibPath() + "hidport/hidport.so");
  if (!bound_transport->Device(vendor_id, product_id)) {
    // The transport has already given back what it held; only the library goes.
    bound_transport.reset();
    return false;
  }
  send_failed_since_open = false;
  missed_replies_since_open = 0;
  return true;
}

bool CloseProgrammer() {
  if (bound_transport.has_value()) {
    bound_transport->Disconnect();
    bound_transport.reset();
  }
  return true;
}

void Send(CommandReport& report) {
  if (!OpenTransport().Write(report)) send_failed_since_open = true;
}

void Receive(CommandReport& report) {
  if (!OpenTransport().Read(report)) ++missed_replies_since_open;
}

void Transact(CommandReport& report) {
  Send(report);
  Receive(report);
}

bool SendFailedSinceOpen() { return send_failed_since_open; }

int MissedRepliesSinceOpen() { return missed_replies_since_open; }

void Probe() {
  CommandReport probe = NewCommandReport(CMD_PROBE);
  Transact(probe);
  if (probe[1] != 0) std::this_thread::sleep_for(kBusyProbePause);
}

bool EnterProgMode() {
  Message("Entering programming mode.", kMessagePlain);
  Probe();
  CommandReport enter = NewCommandReport(CMD_ENTER_PROGMODE);
  Transact(enter);
  if (enter[1] == 0) {
    // The programmer polls the target's readiness on its own, so nothing more is sent here.
    Message("Programming mode enabled.", kMessageSuccess);
    return true;
  }
  Message("Entering programming mode failed.", kMessageError);
  CommandReport leave = NewCommandReport(CMD_LEAVE_PROGMODE);
  Transact(leave);
  return false;
}

void LeaveProgMode() {
  CommandReport leave = NewCommandReport(CMD_LEAVE_PROGMODE);
  Send(leave);
  Message("Programming mode disable.", kMessagePlain);
  std::this_thread::sleep_for(kAfterLeavePause);
}

uint8_t SendSPIInstruction(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  CommandReport instruction = NewCommandReport(CMD_SPI_INSTRUCTION);
  instruction[2] = b0;
  instruction[3] = b1;
  instruction[4] = b2;
  instruction[5] = b3;
  Transact(instruction);
  return instruction[1];
}

OwnLinkFrame::OwnLinkFrame(bool own_link)
    : own_link_(own_link), errors_in_flight_at_entry_(std::uncaught_exceptions()) {
  if (!own_link_) {
    ok_ = true;
    return;
  }
  if (!OpenProgrammer(kProgrammerProductId, kProgrammerVendorId)) {
    Message("Programmer not found!", kMessageError);
    return;
  }
  bool entered = false;
  try {
    entered = EnterProgMode();
  } catch (const Error&) {
    CloseProgrammer();
    Message("Programmer not found!", kMessageError);
    return;
  } catch (...) {
    CloseProgrammer();
    throw;
  }
  if (!entered) {
    CloseProgrammer();
    return;
  }
  entered_ = true;
  ok_ = true;
}

OwnLinkFrame::~OwnLinkFrame() noexcept(false) {
  if (!own_link_ || !entered_) return;
  const bool unwinding = std::uncaught_exceptions() > errors_in_flight_at_entry_;
  try {
    LeaveProgMode();
  } catch (...) {
    CloseProgrammer();
    // A second error while the operation's own error travels would end the process; the first
    // one is what the user needs to read.
    if (unwinding) return;
    throw;
  }
  CloseProgrammer();
}

}  // namespace flashet
