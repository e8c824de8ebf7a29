#pragma once
// Saving a file so that a crash, a full disk or a failed write at any point leaves either the
// old file whole or the new one whole, never a mixture: the contents go to a temporary file in
// the same folder, are flushed to disk, and are renamed over the target.
//
// The save follows what the path names, as a shell's "> path" would:
//   a symbolic link     is followed (chains and relative targets too) and its final target is
//                       replaced atomically; the link stays a link
//   a FIFO, a device    is opened and written directly: no temporary file, no rename
//   a link of /proc     (/dev/stdout, /dev/fd/N: the kernel's handle on an open file) is
//                       written directly through, whatever it leads to
//   a regular file in a folder where no temporary file can be made (a read-only folder) is
//                       truncated and written in place when the file itself is writable; a
//                       failure part-way then leaves it incomplete, and the error says so
// The temporary name is short (".<name prefix>.XXXXXX"), so any valid file name can be saved.
#include <string>
#include <string_view>

namespace flashet {

// Streams the new contents of `path` to where they belong; Commit() completes the save.
// Without Commit() (an error on the way, say) a temporary file is removed and a replaced
// target stays as it was. Every failure throws Error("<path>: <reason>") with the path as
// given. A new file gets mode 0666 less the umask; an existing file keeps its mode.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::string& path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Append(std::string_view text);
  // Flushes the contents to disk and, for a replaced file, renames them over the target.
  void Commit();

 private:
  void OpenDirectly(const std::string& where);

  std::string path_;       // as the caller named it, for error texts
  std::string target_;     // the file the contents replace (links followed)
  std::string temporary_;  // empty when writing directly
  int fd_ = -1;
  bool committed_ = false;
};

// The whole contents at once, through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view contents);

// Throws the Error an AtomicFileWriter for `path` would throw on opening, without opening the
// target and without leaving anything behind: a FIFO or device only has to exist and be writable
// (opening a FIFO would wait for its reader or hand it an early end of file); otherwise a
// temporary file is made in the target's folder and removed at once, or, where the folder
// refuses it, the existing regular file has to be writable. A later save can still fail (the
// disk fills, the folder changes); this only catches what is wrong already.
void CheckFileCanBeSaved(const std::string& path);

}  // namespace flashet
