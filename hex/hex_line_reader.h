#pragma once
// Reads a text file line by line through one fixed buffer, so that loading costs the same
// memory whatever the file holds (a binary file, a file without line ends). Internal to the
// image's loader.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flashet::hex {

class LineReader {
 public:
  // The longest line handed out, line end included; far above any Intel HEX record.
  static constexpr size_t kLongestLine = 4096;

  // Throws Error("Cannot open file '<name>': <reason>.") when the file cannot be opened.
  explicit LineReader(const std::string& file_name);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line feed (a carriage return before it stays); false at the end
  // of the file. A last line without a line feed is handed out too. The view lives until the
  // next call. Throws Error for a read failure or a line longer than kLongestLine.
  bool Next(std::string_view& line);
  // 1 for the first line, counting the line handed out last.
  int64_t line_number() const { return line_number_; }
  const std::string& file_name() const { return file_name_; }

 private:
  bool Fill();

  std::string file_name_;
  int fd_ = -1;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // first character not yet handed out
  size_t end_ = 0;    // one past the last character read
  bool at_end_ = false;
  int64_t line_number_ = 0;
};

}  // namespace flashet::hex
