#include "sim/trace_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet::sim {

TraceLog::TraceLog(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw Error(path + ": cannot open the trace (" + std::strerror(errno) + ")");
}

TraceLog::~TraceLog() {
  if (fd_ >= 0) close(fd_);
}

std::string TraceLog::FormatLine(char direction, const uint8_t* report, size_t length) {
  std::string line(1, direction);
  line.reserve(2 + length * 3);
  line += ' ';
  for (size_t i = 0; i < length; ++i) {
    if (i > 0) line += ' ';
    line += HexByte(report[i]);
  }
  line += '\n';
  return line;
}

void TraceLog::Append(char direction, const uint8_t* report, size_t length) {
  const std::string line = FormatLine(direction, report, length);
  // A trace is a diagnostic: a full disk must not stop the programmer, so a short write is
  // left as it is.
  const ssize_t written = write(fd_, line.data(), line.size());
  static_cast<void>(written);
}

}  // namespace flashet::sim
