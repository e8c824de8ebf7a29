#pragma once
// Replacing a file so that a crash, a full disk or a failed write at any point leaves either
// the old file whole or the new one whole, never a mixture: the contents go to a temporary
// file in the same folder, are flushed to disk, and are renamed over the target.
#include <string>
#include <string_view>

namespace flashet {

// Throws Error("<path>: <reason>") when the file cannot be written; the target is untouched
// then. A new file gets mode 0644 (less the umask); an existing file keeps its mode.
void WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace flashet
