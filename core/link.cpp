#include "core/link.h"

#include <chrono>
#include <exception>

#include "core/message.h"
#include "core/programmer_link.h"
#include "platform/error.h"
#include "platform/libpath.h"

namespace flashet {
namespace {

constexpr auto kBusyProbePause = std::chrono::milliseconds(100);
constexpr auto kAfterLeavePause = std::chrono::milliseconds(200);

void LogBusy() { Message(kProgrammerBusyMessage, kMessageError); }

}  // namespace

CommandReport NewCommandReport(Command command) {
  CommandReport report{};
  report[1] = command;
  return report;
}

std::string TransportLibraryPath() { return ResolveLibPath() + "hidport/hidport.so"; }

bool OpenProgrammer(uint32_t product_id, uint32_t vendor_id) {
  ProgrammerLink& link = ProcessLink();
  // Closing it instead would unload the transport under the operation that opened it.
  if (link.IsOpen()) {
    LogBusy();
    return false;
  }
  return link.Open(TransportLibraryPath(), product_id, vendor_id);
}

bool CloseProgrammer() {
  ProcessLink().Close();
  return true;
}

ProgrammerSession::ProgrammerSession() : claimed_(ProcessLink().TryClaim()) {
  if (!claimed_) LogBusy();
}

ProgrammerSession::~ProgrammerSession() {
  if (!claimed_) return;
  ProcessLink().Close();
  ProcessLink().Release();
}

std::optional<std::vector<ListedProgrammer>> ListAttachedProgrammers() {
  const ProgrammerSession session;
  if (!session.claimed()) return std::nullopt;
  return TransportBinding::ListProgrammers(TransportLibraryPath(), kProgrammerVendorId,
                                           kProgrammerProductId);
}

void Send(CommandReport& report) { ProcessLink().Send(report); }

void Receive(CommandReport& report) { ProcessLink().Receive(report); }

void Transact(CommandReport& report) {
  Send(report);
  Receive(report);
}

bool SendFailedSinceOpen() { return ProcessLink().SendFailedSinceOpen(); }

int MissedRepliesSinceOpen() { return ProcessLink().MissedRepliesSinceOpen(); }

void Probe() {
  CommandReport probe = NewCommandReport(CMD_PROBE);
  Transact(probe);
  if (probe[1] != 0) ProcessLink().Wait(kBusyProbePause);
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
  ProcessLink().Wait(kAfterLeavePause);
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
  session_.emplace();
  if (!session_->claimed()) return;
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
