#pragma once
// How a bench stops `FlashetCmd --each-chip`: SIGINT (Ctrl+C), SIGTERM and SIGHUP (the terminal
// closed, the SSH session dropped) all ask the loop to end instead of killing the process, so a
// chip being programmed is finished, recorded and counted, and the totals are printed. A request
// made while a chip is being programmed says at once, on its own line, "The run ends after this
// chip." so the technician knows the key was heard. Signals are process-wide, and so is the one
// request they set.
#include <signal.h>

namespace flashet::cmd {

inline constexpr const char* kStopAfterChipNotice = "The run ends after this chip.";

// Installs the handlers for its scope (the request cleared) and puts the old ones back.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
  struct sigaction old_hangup_ {};
};

bool StopRequested();

// Marks the scope in which a chip is being programmed: a request made inside it is answered
// with kStopAfterChipNotice.
class ChipInProgress {
 public:
  ChipInProgress();
  ~ChipInProgress();
  ChipInProgress(const ChipInProgress&) = delete;
  ChipInProgress& operator=(const ChipInProgress&) = delete;
};

}  // namespace flashet::cmd
