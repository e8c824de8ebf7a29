#pragma once
// An open file descriptor owned for a scope: closed on every way out, and with it any advisory
// lock it holds. A negative value owns nothing, so the result of a failed open() can be held and
// tested with valid(). Movable, so a function may open and hand the descriptor on; a close error
// is ignored (a reader has nothing left to lose, a writer checks its writes before).
#include <unistd.h>

#include <cerrno>
#include <string_view>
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

// Writes all of `text` to `fd`: a regular file takes it in one write, and the loop only matters
// for a short write (a full disk) or a signal. 0, or the errno of the write that failed (EIO for
// one that wrote nothing).
inline int WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

}  // namespace flashet
