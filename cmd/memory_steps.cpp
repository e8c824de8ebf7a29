#include "cmd/memory_steps.h"

#include "core/memory_jobs.h"

namespace flashet::cmd {
namespace {

// The command line's rules for a job: its clock always, no hooks, the serial number placed only
// into the memory it was asked for, bounded by that memory's size.
MemoryJob CommandLineJob(Memory memory, const std::string& file_name, const RunSettings& settings) {
  MemoryJob job;
  job.memory = memory;
  job.file_name = file_name;
  job.spi_clock = settings.spi_clock;
  job.read_despite_clock_failure = true;
  job.erase_first = memory == Memory::kFlash && settings.erase_before_flash_write;
  job.verify = settings.verify;
  if (settings.serial && settings.serial->memory == memory) {
    const SerialNumber& serial = *settings.serial;
    job.serial = SerialPlacement{serial.address, serial.value, serial.width, MemorySize(memory)};
  }
  return job;
}

}  // namespace

bool ReadMemoryToFile(Memory memory, const std::string& file_name, const RunSettings& settings) {
  return flashet::ReadMemoryToFile(CommandLineJob(memory, file_name, settings));
}

bool WriteMemoryFromFile(Memory memory, const std::string& file_name, const RunSettings& settings) {
  return flashet::WriteMemoryFromFile(CommandLineJob(memory, file_name, settings));
}

}  // namespace flashet::cmd
