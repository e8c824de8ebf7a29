#pragma once
// `FlashetCmd --each-chip`: the whole job the other options describe, chip after chip. Each
// round waits for a chip (its signature read at the slow clock about every 0.5 s; "Waiting for a
// chip..." once per wait), runs the job, prints "Chip N: <device>[, serial number XXXXXXXX]: OK"
// (or ": FAILED: " and the chip's first error), then "Remove the chip." and waits until the chip
// is removed (its signature can no longer be read). A read of the flash or EEPROM (-F, -E) goes
// to one file per chip (cmd/chip_file_name.h).
// With -n the serial number advances by one for every chip whose write was begun, so a number
// is never used twice, not even after a chip that failed once stamped. SIGINT, SIGTERM or SIGHUP
// end the loop (cmd/stop_request.h): while waiting at once, during a chip once that chip is done.
// Then "Programmed N chips: K OK, M failed." and exit code 0 when every chip was OK, 2 otherwise.
// No programmer (none attached, unplugged, or FLASHET_PROGRAMMER naming another) is not an empty
// socket: "Programmer not found!" ends the loop, before the first wait or during any, with the
// totals and exit code 1.
#include <cstdint>
#include <functional>
#include <optional>

#include "cmd/production_log.h"

namespace flashet::cmd {


// What the loop hands each chip's job: the serial number to stamp (the first chip's is the
// number the command line gave). The job reports in `stamped` whether it began a write
// carrying it, so the next chip gets the next number.
struct ChipTurn {
  int number = 1;
  std::optional<uint32_t> serial_value;
  bool stamped = false;
};

// Runs the loop. `job` runs one chip and gives its exit code (0 = OK); `serial_limit` is the
// largest number the serial number's width holds. A record is appended per chip when `log_file`
// is given; a record that cannot be written ends the loop after its chip, with code 2.
int RunEachChip(const std::function<int(ChipTurn&, ChipOutcome&)>& job,
                std::optional<uint32_t> first_serial, uint32_t serial_limit,
                const std::optional<std::string>& log_file,
                const ProductionRecord& record_template);

}  // namespace flashet::cmd
