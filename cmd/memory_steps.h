#pragma once
// The flash and EEPROM steps of a run: the core's memory jobs with the command line's rules.
// Every file a step names is taken up before the chip is touched (PrepareMemoryStep): an input
// image is loaded, an output file checked, so a bad file stops the run before anything is erased
// or written. The step itself (RunMemoryStep) then sets the SPI clock first and works on that
// image. File errors and failed block reads raise flashet::Error, which ends the run.
#include <memory>
#include <optional>
#include <string>

#include "cmd/serial_number.h"
#include "hex/vtx_hex_file.h"
#include "transport/spi_clock.h"

namespace flashet::cmd {

struct RunSettings {
  int spi_clock = kDefaultSPIClock;
  bool verify = true;
  bool erase_before_flash_write = true;
  std::optional<SerialNumber> serial;
};

// What the run does with one memory: read it into `output_file`, write `input_image` into it
// (loaded, the serial number not yet placed: that needs the device), or nothing.
struct MemoryStep {
  Memory memory = Memory::kFlash;
  std::optional<std::string> output_file;
  std::unique_ptr<TVTXHexFile> input_image;
};

// A read when `output_file` is given (the input is then ignored), else a write when
// `input_file` is given. Throws the file's error: the input cannot be loaded, or the output
// cannot be created (checked without opening it, see TVTXHexFile::CheckCanSaveTo).
MemoryStep PrepareMemoryStep(Memory memory, const std::optional<std::string>& output_file,
                             const std::optional<std::string>& input_file);

enum class StepOutcome {
  kDone,       // nothing to do, or done
  kFailed,     // an operation failed: the run goes on and ends with code 2
  kRunEnds,    // the read failed (the core has said why): the run ends with code 1
};

// Read: reads the whole memory and saves it; a failed clock setting does not stop the read.
// Write: places the serial number when it belongs to this memory, writes and verifies unless
// verification is off; fails when the clock could not be set (nothing else is done then), the
// write failed, the read-back failed or the chip differs from the image.
StepOutcome RunMemoryStep(MemoryStep& step, const RunSettings& settings);

}  // namespace flashet::cmd
