#pragma once
// `FlashetCmd --each-chip`: the whole job the other options describe, chip after chip. Each
// round waits for a chip (its signature read at the slow clock about every 0.5 s; "Waiting for a
// chip..." once per wait), runs the job, prints "Chip N: <device>[, serial number XXXXXXXX]: OK"
// (or ": FAILED: " and the chip's first error), then "Remove the chip." and waits until the chip
// is removed (its signature can no longer be read). A read of the flash or EEPROM (-F, -E) goes
// to one file per chip (cmd/chip_file_name.h).
// Every chip's number is claimed from the production store: the first chip's is "-n"'s, every
// later one the store's next unused number, so a number is never used twice, not even after a
// chip that failed once stamped, nor by another bench drawing from the same store. A store
// that refuses a number ends the loop after that chip, which it left alone. SIGINT, SIGTERM or
// SIGHUP end the loop (cmd/stop_request.h): while waiting at once, during a chip once that chip
// is done. Then "Programmed N chips: K OK, M failed." and exit code 0 when every chip was OK, 2
// otherwise. No programmer (none attached, unplugged, or FLASHET_PROGRAMMER naming another) is
// not an empty socket: "Programmer not found!" ends the loop, before the first wait or during
// any, with the totals and exit code 1.
#include <cstdint>
#include <functional>
#include <optional>

#include "cmd/production_log.h"

namespace flashet::cmd {


// What the loop hands each chip's job: whether the number the command line gave was claimed
// already (by an earlier chip), so this chip draws the store's next one instead.
struct ChipTurn {
  int number = 1;
  bool next_from_store = false;
};

// Runs the loop. `job` runs one chip under its ProductionJob and gives its exit code (0 = OK);
// `serial_limit` is the largest number the serial number's width holds: a chip that got it is
// the last. Each chip's record goes to `store`; a record it cannot keep ends the loop after its
// chip, with code 2.
int RunEachChip(const std::function<int(ChipTurn&, ProductionJob&, ChipOutcome&)>& job,
                uint32_t serial_limit, ProductionStore& store, const ProductionRun& run_words,
                const ProductionRecord& record_template);

}  // namespace flashet::cmd
