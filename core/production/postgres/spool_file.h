#pragma once
// The local spool: outcomes a station could not send to the database, one CSV line each, kept
// until a later run sends them. Written as the production record is: opened with O_APPEND,
// locked with flock, each line in one write(2), so stations of one PC sharing the file never
// interleave or tear lines. A replay holds the same lock from reading to rewriting, so an
// outcome appended meanwhile is neither lost nor sent twice by two replays.
#include <functional>
#include <string>
#include <vector>

namespace flashet::pg {

// Appends one line of `fields`, creating the file (and its folder) when needed. Throws
// flashet::Error "The spool file '<name>' could not be written: <reason>." when it cannot.
void AppendSpoolLine(const std::string& file_name, const std::vector<std::string>& fields);

// Under the lock, offers every line to `keep` in order; the lines it answers true for stay, the
// others are removed. A missing file holds no lines. Throws flashet::Error as above when the
// file cannot be read or rewritten; `keep`'s own errors leave the file as it was.
void RewriteSpool(const std::string& file_name,
                  const std::function<bool(const std::vector<std::string>&)>& keep);

}  // namespace flashet::pg
