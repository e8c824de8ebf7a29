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

// Closes the descriptor and removes the temporary file unless the rename took it over.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& target) : name_(target + ".XXXXXX") {
    std::vector<char> pattern(name_.begin(), name_.end());
    pattern.push_back('\0');
    fd_ = mkstemp(pattern.data());
    if (fd_ < 0) Fail(target, errno);
    name_ = pattern.data();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  void Committed() { committed_ = true; }
  int Close() {
    const int result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool committed_ = false;
};

mode_t ModeFor(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view contents) {
  TemporaryFile temporary(path);
  const char* cursor = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = write(temporary.fd(), cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path, errno);
    }
    cursor += written;
    left -= static_cast<size_t>(written);
  }
  if (fchmod(temporary.fd(), ModeFor(path)) != 0) Fail(path, errno);
  if (fsync(temporary.fd()) != 0) Fail(path, errno);
  if (temporary.Close() != 0) Fail(path, errno);
  if (rename(temporary.name().c_str(), path.c_str()) != 0) Fail(path, errno);
  temporary.Committed();

  // The rename itself must reach the disk too, or a power cut could bring the old file back.
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
}

}  // namespace flashet
