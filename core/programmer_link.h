#pragma once
// The programmer link as one object: the transport bound for the running operation (none
// between operations), what went wrong on the wire since it was opened, which operation holds
// the programmer, and the pause the link's fixed waits take. The process has one instance,
// ProcessLink(), behind the free functions of core/link.h; tests replace its pause.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/transport_binding.h"
#include "transport/command_report.h"

namespace flashet {

class ProgrammerLink {
 public:
  using Pause = std::function<void(std::chrono::milliseconds)>;

  ProgrammerLink();

  // Binds the transport at `library_path` and opens the programmer; see OpenProgrammer.
  bool Open(const std::string& library_path, uint32_t product_id, uint32_t vendor_id);
  void Close();
  bool IsOpen() const { return bound_.has_value(); }

  // Throw Error("Programmer not found!") when no programmer is open.
  void Send(CommandReport& report);
  void Receive(CommandReport& report);

  bool SendFailedSinceOpen() const { return send_failed_since_open_; }
  int MissedRepliesSinceOpen() const { return missed_replies_since_open_; }

  // One operation at a time: false when another operation holds the programmer or a caller
  // has it open, else the caller holds it until Release.
  bool TryClaim();
  void Release() { claimed_ = false; }

  // The link's fixed waits go through here: a real sleep unless a test put its own in.
  void Wait(std::chrono::milliseconds pause) const { pause_(pause); }
  // Puts `pause` in (an empty one restores the real sleep) and gives back the one it replaced.
  Pause ReplacePause(Pause pause);

 private:
  const TransportBinding& OpenTransport() const;

  std::optional<TransportBinding> bound_;
  bool send_failed_since_open_ = false;
  int missed_replies_since_open_ = 0;
  bool claimed_ = false;
  Pause pause_;
};

// The process's link.
ProgrammerLink& ProcessLink();

}  // namespace flashet
