#include "cmd/memory_steps.h"

#include "core/memory_image_file.h"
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
  if (settings.serial && settings.serial->memory == memory && settings.serial->value) {
    const SerialNumber& serial = *settings.serial;
    job.serial = SerialPlacement{serial.address, *serial.value, serial.width, MemorySize(memory)};
  }
  return job;
}

}  // namespace

MemoryStep PrepareMemoryStep(Memory memory, const std::optional<std::string>& output_file,
                             const std::optional<std::string>& input_file) {
  MemoryStep step;
  step.memory = memory;
  if (output_file) {
    TVTXHexFile::CheckCanSaveTo(*output_file);
    step.output_file = output_file;
  } else if (input_file) {
    step.input_image = std::make_unique<TVTXHexFile>();
    LoadMemoryImage(memory, *input_file, *step.input_image);
  }
  return step;
}

StepOutcome RunMemoryStep(MemoryStep& step, const RunSettings& settings) {
  if (step.output_file) {
    const MemoryJob job = CommandLineJob(step.memory, *step.output_file, settings);
    return flashet::ReadMemoryToFile(job) ? StepOutcome::kDone : StepOutcome::kRunEnds;
  }
  if (!step.input_image) return StepOutcome::kDone;
  const MemoryJob job = CommandLineJob(step.memory, "", settings);
  PlaceSerialNumber(job, *step.input_image);
  return WriteMemoryImage(job, *step.input_image) ? StepOutcome::kDone : StepOutcome::kFailed;
}

}  // namespace flashet::cmd
