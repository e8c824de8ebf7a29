#pragma once
// An open file descriptor owned for a scope: closed on every way out, and with it any advisory
// lock it holds. A negative value owns nothing, so the result of a failed open() can be held and
// tested with valid(). Movable, so a function may open and hand the descriptor on; a close error
// is ignored (a reader has nothing left to lose, a writer checks its writes before).
#include <unistd.h>

#include <utility>

namespace flashet {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace flashet
