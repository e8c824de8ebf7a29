#pragma once
// The loaders under test read files by name, so each fuzz input is handed over as a file that
// lives in memory (memfd) for the length of one run.
#include <cstddef>
#include <cstdint>
#include <string>

namespace flashet::fuzz {

class InputFile {
 public:
  InputFile(const uint8_t* data, size_t size);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // A path that opens the input (/proc/self/fd/N).
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace flashet::fuzz
