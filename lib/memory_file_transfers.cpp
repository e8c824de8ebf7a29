#include "lib/memory_file_transfers.h"

#include "core/message.h"
#include "core/transfer.h"
#include "platform/error.h"

namespace flashet::lib {
namespace {

MemoryJob CallerJob(Memory memory, const std::string& file_name, const ProgressProcType& progress) {
  MemoryJob job;
  job.memory = memory;
  job.file_name = file_name;
  job.hooks.own_link = true;
  job.hooks.progress = PlainProgressSink(&progress);
  return job;
}

// The core raises a file that does not load or save; the caller hears of it through its message
// routine while the call still runs. A failed block read was reported by the core before it was
// raised, so it travels on to the export's guard, which says nothing more.
template <typename Job>
bool ReportingFileErrors(Job&& job) {
  try {
    return job();
  } catch (const BlockReadError&) {
    throw;
  } catch (const Error& error) {
    Message(error.what(), kMessageError);
    return false;
  }
}

}  // namespace

bool WriteMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress) {
  const MemoryJob job = CallerJob(memory, file_name, progress);
  return ReportingFileErrors([&] { return WriteMemoryFromFile(job); });
}

bool VerifyMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress) {
  const MemoryJob job = CallerJob(memory, file_name, progress);
  return ReportingFileErrors([&] { return VerifyMemoryWithFile(job); });
}

bool ReadMemoryFile(Memory memory, const std::string& file_name, ProgressProcType progress) {
  const MemoryJob job = CallerJob(memory, file_name, progress);
  return ReportingFileErrors([&] { return ReadMemoryToFile(job); });
}

}  // namespace flashet::lib
