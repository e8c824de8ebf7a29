#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/error.h"

namespace flashet {
namespace {

[[noreturn]] void Fail(const std::string& path, int error_number) {
  throw Error(path + ": " + std::strerror(error_number));
}

mode_t ModeFor(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The rename itself must reach the disk too, or a power cut could bring the old file back.
void FlushFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path) {
  std::string pattern_text = path + ".XXXXXX";
  std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
  pattern.push_back('\0');
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail(path_, errno);
  temporary_ = pattern.data();
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temporary_.c_str());
}

void AtomicFileWriter::Append(std::string_view text) {
  const char* cursor = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd_, cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path_, errno);
    }
    cursor += written;
    left -= static_cast<size_t>(written);
  }
}

void AtomicFileWriter::Commit() {
  if (fchmod(fd_, ModeFor(path_)) != 0) Fail(path_, errno);
  if (fsync(fd_) != 0) Fail(path_, errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) Fail(path_, errno);
  if (rename(temporary_.c_str(), path_.c_str()) != 0) Fail(path_, errno);
  committed_ = true;
  FlushFolderOf(path_);
}

void WriteFileAtomically(const std::string& path, std::string_view contents) {
  AtomicFileWriter writer(path);
  writer.Append(contents);
  writer.Commit();
}

}  // namespace flashet
