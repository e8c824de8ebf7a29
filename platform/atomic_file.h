#pragma once
// Replacing a file so that a crash, a full disk or a failed write at any point leaves either
// the old file whole or the new one whole, never a mixture: the contents go to a temporary
// file in the same folder, are flushed to disk, and are renamed over the target.
#include <string>
#include <string_view>

namespace flashet {

// Streams the new contents of `path` into a temporary file beside it; Commit() puts them in
// place. Without Commit() (an error on the way, say) the temporary file is removed and the
// target stays as it was. Every failure throws Error("<path>: <reason>"). A new file gets mode
// 0666 less the umask; an existing file keeps its mode.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Append(std::string_view text);
  // Flushes the contents to disk and renames them over the target.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

// The whole contents at once, through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace flashet
