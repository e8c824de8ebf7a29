#pragma once
// The report trace of a chip folder: one line per report, appended to DIR/trace.log as it
// happens (">" sent to the programmer, "<" received from it, then the 65 bytes as upper-case
// hexadecimal pairs separated by blanks). Each line goes out in one append, so a trace stays
// whole up to the last report even when the program dies.
#include <cstddef>
#include <cstdint>
#include <string>

namespace flashet::sim {

class TraceLog {
 public:
  // Throws flashet::Error when the file cannot be opened for appending.
  explicit TraceLog(const std::string& path);
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  void Sent(const uint8_t* report, size_t length) { Append('>', report, length); }
  void Received(const uint8_t* report, size_t length) { Append('<', report, length); }

  // The line the trace holds for one report.
  static std::string FormatLine(char direction, const uint8_t* report, size_t length);

 private:
  void Append(char direction, const uint8_t* report, size_t length);
  int fd_ = -1;
};

}  // namespace flashet::sim
