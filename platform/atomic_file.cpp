#include "platform/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/error.h"

namespace flashet {
namespace {

// As the kernel's own limit on a chain of symbolic links.
constexpr int kMaxLinkHops = 40;
// Bytes of the target's name kept in the temporary name: enough to tell whose it is, short
// enough that a name of NAME_MAX bytes still leaves room for the rest.
constexpr size_t kTemporaryPrefixBytes = 32;

[[noreturn]] void Fail(const std::string& path, int error_number) {
  throw Error(path + ": " + std::strerror(error_number));
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

mode_t ModeFor(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The rename itself must reach the disk too, or a power cut could bring the old file back.
void FlushFolderOf(const std::string& path) {
  const int folder_fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    fsync(folder_fd);
    close(folder_fd);
  }
}

// Links in /proc (/proc/self/fd/1 behind /dev/stdout) are the kernel's handles on open files:
// their text can name a pipe, a deleted file or another mount namespace, so only opening the
// link itself reaches what it stands for.
bool IsInProc(const std::string& folder) {
  const std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), &free);
  if (!real) return false;
  const std::string_view text(real.get());
  return text == "/proc" || text.rfind("/proc/", 0) == 0;
}

std::string LinkText(const std::string& link, const std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 0) Fail(path, errno);
  if (static_cast<size_t>(length) >= buffer.size()) Fail(path, ENAMETOOLONG);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

struct SaveTarget {
  std::string path;
  bool direct = false;  // write through `path` as opened: no temporary file, no rename
};

// Follows symbolic links by hand, so that the rename lands on the final target and the link
// stays a link. Whatever is neither a regular file nor a folder is written directly.
SaveTarget ResolveTarget(const std::string& path) {
  struct stat followed {};
  if (stat(path.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode) &&
      !S_ISDIR(followed.st_mode)) {
    return {path, true};
  }
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat own {};
    // A missing or unreachable name ends the chain: creating it reports what is wrong.
    if (lstat(current.c_str(), &own) != 0 || !S_ISLNK(own.st_mode)) return {current, false};
    const std::string folder = FolderOf(current);
    if (IsInProc(folder)) return {path, true};
    const std::string text = LinkText(current, path);
    current = !text.empty() && text.front() == '/' ? text : folder + "/" + text;
  }
  Fail(path, ELOOP);
}

// "." + the start of the target's name (cut on a character boundary) + ".XXXXXX".
std::string TemporaryPattern(const std::string& target) {
  std::string name = std::filesystem::path(target).filename().string();
  if (name.size() > kTemporaryPrefixBytes) {
    size_t cut = kTemporaryPrefixBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return FolderOf(target) + "/." + name + ".XXXXXX";
}

// The folder refuses new files, while the file itself may still be writable.
bool FolderRefusesNewFiles(int error_number) {
  return error_number == EACCES || error_number == EPERM || error_number == EROFS;
}

bool IsRegularFile(const std::string& path) {
  struct stat existing {};
  return stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
}

// Pipes, terminals and /dev/null cannot be flushed to a disk: nothing is lost there.
bool CannotSync(int error_number) { return error_number == EINVAL || error_number == ENOTSUP; }

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path) {
  const SaveTarget target = ResolveTarget(path);
  target_ = target.path;
  if (target.direct) {
    OpenDirectly(target_);
    return;
  }
  const std::string pattern_text = TemporaryPattern(target_);
  std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
  pattern.push_back('\0');
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ >= 0) {
    temporary_ = pattern.data();
    return;
  }
  const int error = errno;
  if (FolderRefusesNewFiles(error) && IsRegularFile(target_)) {
    fd_ = open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ >= 0) return;
  }
  Fail(path_, error);
}

void AtomicFileWriter::OpenDirectly(const std::string& where) {
  do {
    // A FIFO's open waits for its reader; a signal may cut that wait short.
    fd_ = open(where.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) Fail(path_, errno);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) close(fd_);
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void AtomicFileWriter::Append(std::string_view text) {
  const char* cursor = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(fd_, cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(path_, errno);
    }
    cursor += written;
    left -= static_cast<size_t>(written);
  }
}

void AtomicFileWriter::Commit() {
  if (temporary_.empty()) {
    if (fsync(fd_) != 0 && !CannotSync(errno)) Fail(path_, errno);
    const int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) Fail(path_, errno);
    committed_ = true;
    return;
  }
  if (fchmod(fd_, ModeFor(target_)) != 0) Fail(path_, errno);
  if (fsync(fd_) != 0) Fail(path_, errno);
  const int closed = close(fd_);
  fd_ = -1;
  if (closed != 0) Fail(path_, errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) Fail(path_, errno);
  committed_ = true;
  FlushFolderOf(target_);
}

void WriteFileAtomically(const std::string& path, std::string_view contents) {
  AtomicFileWriter writer(path);
  writer.Append(contents);
  writer.Commit();
}

void CheckFileCanBeSaved(const std::string& path) {
  const SaveTarget target = ResolveTarget(path);
  if (target.direct) {
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, errno);
    return;
  }
  const std::string pattern_text = TemporaryPattern(target.path);
  std::vector<char> pattern(pattern_text.begin(), pattern_text.end());
  pattern.push_back('\0');
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    unlink(pattern.data());
    return;
  }
  const int error = errno;
  if (FolderRefusesNewFiles(error) && IsRegularFile(target.path)) {
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0) return;
  }
  Fail(path, error);
}

}  // namespace flashet
