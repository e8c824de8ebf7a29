#include "cmd/each_chip.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cmd/console.h"
#include "cmd/exit_code.h"
#include "cmd/first_error.h"
#include "cmd/socket_probe.h"
#include "cmd/stop_request.h"
#include "core/message.h"
#include "platform/error.h"

namespace flashet::cmd {
namespace {

constexpr auto kPollEvery = std::chrono::milliseconds(500);
// How often a wait looks at the stop request, so that Ctrl+C ends it at once.
constexpr auto kStopCheckEvery = std::chrono::milliseconds(25);

enum class WaitEnd { kReached, kStopped, kNoProgrammer };

// Polls until the socket is in the `wanted` state (a chip, or empty). A missing programmer ends
// the wait: no chip can come or go without one.
WaitEnd WaitUntil(SocketState wanted) {
  for (;;) {
    if (StopRequested()) return WaitEnd::kStopped;
    const auto next = std::chrono::steady_clock::now() + kPollEvery;
    const SocketState state = ProbeSocket();
    if (state == SocketState::kNoProgrammer) return WaitEnd::kNoProgrammer;
    if (state == wanted) return WaitEnd::kReached;
    while (std::chrono::steady_clock::now() < next) {
      if (StopRequested()) return WaitEnd::kStopped;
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

// The chip's result line; a failed chip's line names its first error, so the technician knows
// which pile it goes on without scrolling back.
void WriteChipResult(int number, const ChipOutcome& outcome, bool ok,
                     const std::string& first_error) {
  const std::string line = SummaryLine(number, outcome, ok);
  if (ok) {
    WriteConsoleLine(line);
  } else {
    WriteConsoleError(first_error.empty() ? line : line + ": " + first_error);
  }
  WriteConsoleLine("Remove the chip.");
  std::fflush(stdout);
}

}  // namespace

int RunEachChip(const std::function<int(ChipTurn&, ProductionJob&, ChipOutcome&)>& job,
                uint32_t serial_limit, ProductionStore& store, const ProductionRun& run_words,
                const ProductionRecord& record_template) {
  const StopSignals signals;
  bool number_claimed = false;
  int chips = 0;
  int ok_chips = 0;
  bool record_lost = false;
  bool no_programmer = false;
  while (!StopRequested()) {
    // Waiting for a chip is pointless without a programmer: say so at once.
    if (ProbeSocket() == SocketState::kNoProgrammer) {
      no_programmer = true;
      break;
    }
    WriteConsoleLine("Waiting for a chip...");
    std::fflush(stdout);
    const WaitEnd arrival = WaitUntil(SocketState::kChip);
    if (arrival == WaitEnd::kNoProgrammer) no_programmer = true;
    if (arrival != WaitEnd::kReached) break;

    ChipTurn turn;
    turn.number = chips + 1;
    turn.next_from_store = number_claimed;
    ChipOutcome outcome;
    int code = kExitStopped;
    std::string first_error;
    {
      const ChipInProgress in_progress;
      try {
        const RecordedRun run = RunRecorded(
            [&](ProductionJob& production, ChipOutcome& chip_outcome) {
              const FirstErrorCapture errors(first_error);
              return job(turn, production, chip_outcome);
            },
            store, run_words, record_template, outcome);
        code = run.code;
        // A bench must not program chips it cannot account for: the loop ends after this one.
        record_lost = record_lost || run.record_lost;
      } catch (const std::exception& error) {
        // This chip failed; the next one may well go through.
        WriteErrorLine(error.what());
        if (first_error.empty()) first_error = error.what();
      }
    }
    ++chips;
    const bool ok = code == kExitSuccess;
    if (ok) ++ok_chips;
    WriteChipResult(turn.number, outcome, ok, first_error);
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
    if (StopRequested()) break;
    const WaitEnd removal = WaitUntil(SocketState::kEmpty);
    if (removal == WaitEnd::kNoProgrammer) no_programmer = true;
    if (removal != WaitEnd::kReached) break;
  }
  if (no_programmer) WriteConsoleError("Programmer not found!");
  WriteConsoleLine("Programmed " + std::to_string(chips) + " chips: " + std::to_string(ok_chips) +
                   " OK, " + std::to_string(chips - ok_chips) + " failed.");
  if (no_programmer) return kExitStopped;
  return chips == ok_chips && !record_lost ? kExitSuccess : kExitOperationFailed;
}

}  // namespace flashet::cmd
