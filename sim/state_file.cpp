#include "sim/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/error.h"

namespace flashet::sim {
namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw Error(path + ": " + std::strerror(error));
}

// The temporary file until it was renamed: closed, and removed unless it became the file.
class TemporaryFile {
 public:
  // One name per process: the folder's lock keeps two writers of one process apart, and a file
  // a dead process with the same id left behind is simply truncated. Mode 0666 less the umask,
  // as any new file.
  explicit TemporaryFile(const std::string& target)
      : path_(target + "." + std::to_string(getpid()) + ".new") {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) Fail(target, errno);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!renamed_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  void Write(const std::string& target, std::string_view contents) {
    while (!contents.empty()) {
      const ssize_t written = write(fd_, contents.data(), contents.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        Fail(target, errno);
      }
      contents.remove_prefix(static_cast<size_t>(written));
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(target, errno);
  }

  void RenameOver(const std::string& target) {
    if (std::rename(path_.c_str(), target.c_str()) != 0) Fail(target, errno);
    renamed_ = true;
  }

 private:
  int fd_ = -1;
  std::string path_;
  bool renamed_ = false;
};

}  // namespace

void ReplaceStateFile(const std::string& path, std::string_view contents) {
  TemporaryFile temporary(path);
  temporary.Write(path, contents);
  temporary.RenameOver(path);
}

}  // namespace flashet::sim
