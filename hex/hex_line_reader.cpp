#include "hex/hex_line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace flashet::hex {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
static_assert(kBufferSize > LineReader::kLongestLine);

}  // namespace

LineReader::LineReader(const std::string& file_name) : file_name_(file_name) {
  fd_ = open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    throw Error("Cannot open file '" + file_name + "': " + std::strerror(errno) + ".");
  }
  buffer_.resize(kBufferSize);
}

LineReader::~LineReader() { close(fd_); }

// Moves the unread rest to the front and reads more after it; false once the file is exhausted.
bool LineReader::Fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  for (;;) {
    const ssize_t got = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot read file '" + file_name_ + "': " + std::strerror(errno) + ".");
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
  }
}

bool LineReader::Next(std::string_view& line) {
  size_t searched = begin_;
  for (;;) {
    const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
    if (found != nullptr) {
      const auto feed = static_cast<size_t>(static_cast<const char*>(found) - buffer_.data());
      if (feed - begin_ + 1 > kLongestLine) break;
      line = std::string_view(buffer_.data() + begin_, feed - begin_);
      begin_ = feed + 1;
      ++line_number_;
      return true;
    }
    if (end_ - begin_ > kLongestLine) break;
    searched = end_ - begin_;  // offset of the unsearched part once Fill has moved the rest
    if (!Fill()) {
      if (begin_ == end_) return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      ++line_number_;
      return true;
    }
  }
  throw Error("Hex file '" + file_name_ + "', line " + std::to_string(line_number_ + 1) +
              ": the line is longer than any hex record can be.");
}

}  // namespace flashet::hex
