#include "cmd/each_chip.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "core/chip.h"
#include "core/link.h"
#include "core/message.h"
#include "platform/error.h"

namespace flashet::cmd {
namespace {

// The clock a chip of any speed answers at: 1 kHz.
constexpr int kSlowClock = 0;
constexpr auto kPollEvery = std::chrono::milliseconds(500);
// How often a wait looks at the stop request, so that Ctrl+C ends it at once.
constexpr auto kStopCheckEvery = std::chrono::milliseconds(25);

volatile sig_atomic_t stop_requested = 0;

void RequestStop(int) { stop_requested = 1; }

// SIGINT and SIGTERM set the stop request for the life of the loop; the old handlers come back.
class StopSignals {
 public:
  StopSignals() {
    stop_requested = 0;
    struct sigaction action {};
    action.sa_handler = &RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &old_interrupt_);
    sigaction(SIGTERM, &action, &old_terminate_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGTERM, &old_terminate_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
};

// Whether a chip answers: its signature read at the slow clock, every core message of the
// probe discarded (a wait of an hour must not fill the console). An empty socket can answer
// with a line stuck low or high: all 0x00 or all 0xFF is no chip.
bool ChipPresent() {
  const ScopedMessageSink quiet({});
  Signature signature{};
  if (!SetSPIClock(kSlowClock) || !ReadSignature(signature)) return false;
  const auto all = [&](uint8_t value) {
    return std::all_of(signature.begin(), signature.end(), [&](uint8_t byte) { return byte == value; });
  };
  return !all(0x00) && !all(0xFF);
}

// Polls until ChipPresent() equals `present`; false when a stop was requested first.
bool WaitUntil(bool present) {
  for (;;) {
    if (stop_requested != 0) return false;
    const auto next = std::chrono::steady_clock::now() + kPollEvery;
    if (ChipPresent() == present) return true;
    while (std::chrono::steady_clock::now() < next) {
      if (stop_requested != 0) return false;
      std::this_thread::sleep_for(kStopCheckEvery);
    }
  }
}

std::string SummaryLine(int number, const ChipOutcome& outcome, bool ok) {
  std::string line = "Chip " + std::to_string(number) + ": " +
                     (outcome.device.empty() ? std::string("unknown device") : outcome.device);
  if (outcome.serial_number) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", outcome.serial_digits, *outcome.serial_number);
    line += std::string(", serial number ") + text;
  }
  return line + (ok ? ": OK" : ": FAILED");
}

}  // namespace

int RunEachChip(const std::function<int(ChipTurn&, ProductionJob&, ChipOutcome&)>& job,
                uint32_t serial_limit, ProductionStore& store,
                const ProductionRecord& record_template) {
  const StopSignals signals;
  bool number_claimed = false;
  int chips = 0;
  int ok_chips = 0;
  bool record_lost = false;
  while (stop_requested == 0) {
    WriteConsoleLine("Waiting for a chip...");
    std::fflush(stdout);
    if (!WaitUntil(true)) break;

    ChipTurn turn;
    turn.number = chips + 1;
    turn.next_from_store = number_claimed;
    ChipOutcome outcome;
    int code = kExitStopped;
    try {
      const RecordedRun run = RunRecorded(
          [&](ProductionJob& production, ChipOutcome& chip_outcome) {
            return job(turn, production, chip_outcome);
          },
          store, record_template, outcome);
      code = run.code;
      // A bench must not program chips it cannot account for: the loop ends after this one.
      record_lost = record_lost || run.record_lost;
    } catch (const std::exception& error) {
      // This chip failed; the next one may well go through.
      WriteErrorLine(error.what());
    }
    ++chips;
    const bool ok = code == kExitSuccess;
    if (ok) ++ok_chips;
    WriteConsoleLine(SummaryLine(turn.number, outcome, ok));
    std::fflush(stdout);
    if (outcome.serial_number) {
      number_claimed = true;
      if (*outcome.serial_number >= serial_limit) {
        WriteErrorLine("The serial number has reached its largest value.");
        break;
      }
    }
    // The store's refusal holds for the next chip as well; the bench must look into it.
    if (outcome.claim_refused) break;
    if (record_lost) break;
    if (stop_requested != 0) break;
    if (!WaitUntil(false)) break;
  }
  WriteConsoleLine("Programmed " + std::to_string(chips) + " chips: " + std::to_string(ok_chips) +
                   " OK, " + std::to_string(chips - ok_chips) + " failed.");
  return chips == ok_chips && !record_lost ? kExitSuccess : kExitOperationFailed;
}

}  // namespace flashet::cmd
