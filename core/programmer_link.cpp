/*
 * Keeps the programmer connection's state: the bound transport, the wire failures and the claim.
 * TryClaim has to come before Open, since it refuses while a transport is bound. Closing does not
 * give the claim back; that takes a separate Release.
 */
#include "core/programmer_link.h"

#include <thread>

#include "platform/error.h"

namespace flashet {
namespace {

void RealSleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

}  // namespace

ProgrammerLink::ProgrammerLink() : pause_(&RealSleep) {}

bool ProgrammerLink::Open(const std::string& library_path, uint32_t product_id,
                          uint32_t vendor_id) {
  bound_.emplace(library_path);
  if (!bound_->Device(vendor_id, product_id)) {
    // The transport has already given back what it held; only the library goes.
    bound_.reset();
    return false;
  }
  // Reset only by a successful open, so the last session's failures can still be read after Close.
  send_failed_since_open_ = false;
  missed_replies_since_open_ = 0;
  return true;
}

void ProgrammerLink::Close() {
  if (bound_.has_value()) {
    bound_->Disconnect();
    bound_.reset();
  }
}

const TransportBinding& ProgrammerLink::OpenTransport() const {
  if (!bound_.has_value()) throw Error("Programmer not found!");
  return *bound_;
}

void ProgrammerLink::Send(CommandReport& report) {
  // A failed write does not throw; it only sets this flag, which later successful sends leave set.
  if (!OpenTransport().Write(report)) send_failed_since_open_ = true;
}

void ProgrammerLink::Receive(CommandReport& report) {
  if (!OpenTransport().Read(report)) ++missed_replies_since_open_;
}

bool ProgrammerLink::TryClaim() {
  if (claimed_ || bound_.has_value()) return false;
  claimed_ = true;
  return true;
}

ProgrammerLink::Pause ProgrammerLink::ReplacePause(Pause pause) {
  Pause previous = std::move(pause_);
  // Calling an empty std::function throws, so Wait relies on pause_ always holding a target.
  pause_ = pause ? std::move(pause) : Pause(&RealSleep);
  return previous;
}

ProgrammerLink& ProcessLink() {
  static ProgrammerLink link;
  return link;
}

}  // namespace flashet
