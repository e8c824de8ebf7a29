#pragma once
// The flash and EEPROM steps of a run: the core's memory jobs with the command line's rules. Each
// sets the SPI clock first and works on images it creates and frees itself, also when an error
// is raised. File errors and failed block reads raise flashet::Error, which ends the run.
#include <optional>
#include <string>

#include "cmd/serial_number.h"
#include "transport/spi_clock.h"

namespace flashet::cmd {

struct RunSettings {
  int spi_clock = kDefaultSPIClock;
  bool verify = true;
  bool erase_before_flash_write = true;
  std::optional<SerialNumber> serial;
};

// Reads the whole memory and saves it as an Intel HEX file. False when the read failed (the
// core has said why): the run ends. A failed clock setting does not stop the read.
bool ReadMemoryToFile(Memory memory, const std::string& file_name, const RunSettings& settings);

// Writes the memory from an Intel HEX file and verifies it unless verification is off. False
// when the clock could not be set (nothing else is done then), the write failed, the read-back
// failed or the chip differs from the file: the run goes on, but an operation failed.
bool WriteMemoryFromFile(Memory memory, const std::string& file_name, const RunSettings& settings);

}  // namespace flashet::cmd
