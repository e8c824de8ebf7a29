/*
 * Keeps a CSV file on local disk that several processes may append to and prune. Appending and
 * rewriting take the same path: open the file, wait for an exclusive lock on it, work through the
 * raw descriptor, then fsync what was written. Nothing here unlocks explicitly, so the lock lasts
 * as long as the descriptor stays open.
 */
#include "core/production/postgres/spool_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/production/postgres/csv_fields.h"
#include "core/production_record_text.h"
#include "platform/error.h"
#include "platform/file_descriptor.h"

namespace flashet::pg {
namespace {

Error SpoolError(const std::string& file_name, const std::string& reason) {
  return Error("The spool file '" + file_name + "' could not be written: " + reason + ".");
}

void LockWhole(const FileDescriptor& file, const std::string& file_name) {
  // The wait has no time limit; a signal that interrupts it (EINTR) just starts it again.
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) throw SpoolError(file_name, std::strerror(errno));
  }
}

void WriteWhole(int fd, const std::string& text, const std::string& file_name) {
  if (const int error = flashet::WriteWhole(fd, text); error != 0) {
    throw SpoolError(file_name, std::strerror(error));
  }
}

std::string ReadWhole(int fd, const std::string& file_name) {
  std::string text;
  char buffer[65536];
  for (;;) {
    // The bytes gathered so far serve as the offset, so a 70000-byte file is read at 0, 65536 and
    // 70000 when reads come back full. pread leaves the descriptor's own position at 0, and
    // RewriteSpool relies on that: after truncating, its write must start at the beginning, not
    // behind a gap of zero bytes.
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SpoolError(file_name, std::strerror(errno));
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace

void AppendSpoolLine(const std::string& file_name, const std::vector<std::string>& fields) {
  const std::filesystem::path folder = std::filesystem::path(file_name).parent_path();
  std::error_code ignored_until_open;
  // A folder that cannot be made shows as the open's own failure below.
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored_until_open);
  // The mode 0600 applies when the file is created; an existing file keeps its permissions.
  const FileDescriptor file(
      ::open(file_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!file.valid()) throw SpoolError(file_name, std::strerror(errno));
  LockWhole(file, file_name);
  WriteWhole(file.get(), CsvLine(fields), file_name);
  if (::fsync(file.get()) != 0) throw SpoolError(file_name, std::strerror(errno));
}

void RewriteSpool(const std::string& file_name,
                  const std::function<bool(const std::vector<std::string>&)>& keep) {
  const FileDescriptor file(::open(file_name.c_str(), O_RDWR | O_CLOEXEC));
  if (!file.valid()) {
    if (errno == ENOENT) return;
    throw SpoolError(file_name, std::strerror(errno));
  }
  LockWhole(file, file_name);
  const std::vector<std::vector<std::string>> lines = CsvLines(ReadWhole(file.get(), file_name));
  std::string kept;
  bool changed = false;
  for (const std::vector<std::string>& line : lines) {
    // The lock is held while `keep` runs, so a slow answer makes appends from other processes
    // wait.
    if (keep(line)) {
      kept += CsvLine(line);
    } else {
      changed = true;
    }
  }
  // When no line was dropped the file is not touched at all. When none stays, it is left empty,
  // not deleted.
  if (!changed) return;
  if (::ftruncate(file.get(), 0) != 0) throw SpoolError(file_name, std::strerror(errno));
  WriteWhole(file.get(), kept, file_name);
  if (::fsync(file.get()) != 0) throw SpoolError(file_name, std::strerror(errno));
}

}  // namespace flashet::pg
