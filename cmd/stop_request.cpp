/*
 * Turns stop signals into a flag that the rest of the program polls through StopRequested. The
 * handler and normal code share two process-wide flags, so StopSignals and ChipInProgress scopes
 * must not be nested.
 */
#include "cmd/stop_request.h"

#include "cmd/console.h"

namespace flashet::cmd {
namespace {

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t chip_in_progress = 0;

void RequestStop(int) {
  // Read before the flag is set, so repeated signals print no second notice.
  const bool first = stop_requested == 0;
  stop_requested = 1;
  if (first && chip_in_progress != 0) WriteLineFromSignalHandler(kStopAfterChipNotice);
}

}  // namespace

StopSignals::StopSignals() {
  // Cleared before the handlers go in; clearing later could lose a fresh signal.
  stop_requested = 0;
  struct sigaction action {};
  action.sa_handler = &RequestStop;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal while the notice is being written waits for it.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &old_interrupt_);
  sigaction(SIGTERM, &action, &old_terminate_);
  sigaction(SIGHUP, &action, &old_hangup_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &old_interrupt_, nullptr);
  sigaction(SIGTERM, &old_terminate_, nullptr);
  sigaction(SIGHUP, &old_hangup_, nullptr);
}

bool StopRequested() { return stop_requested != 0; }

ChipInProgress::ChipInProgress() { chip_in_progress = 1; }
ChipInProgress::~ChipInProgress() { chip_in_progress = 0; }

}  // namespace flashet::cmd
