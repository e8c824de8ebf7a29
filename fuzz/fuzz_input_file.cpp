#include "fuzz/fuzz_input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace flashet::fuzz {

InputFile::InputFile(const uint8_t* data, size_t size) {
  fd_ = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) std::abort();
  size_t written = 0;
  while (written < size) {
    const ssize_t step = write(fd_, data + written, size - written);
    if (step <= 0) std::abort();
    written += static_cast<size_t>(step);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() { close(fd_); }

}  // namespace flashet::fuzz
