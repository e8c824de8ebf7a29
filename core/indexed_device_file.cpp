#include "core/indexed_device_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "platform/file_descriptor.h"

namespace flashet {
namespace {

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

DeviceFileStamp StampOf(const struct stat& info) {
  return DeviceFileStamp{Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim),
                         static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_dev)};
}

// The file system tells times apart only to its clock's tick: a file changed again in the tick
// in which the index took its stamp would still show that stamp. So a stamp counts only when the
// index was written after it (what git calls a racily clean entry otherwise).
bool StampTrusted(const DeviceIndex& index, const DeviceFileStamp& now, int64_t index_written_ns) {
  return now == index.file_stamp && now.modified_ns < index_written_ns &&
         now.changed_ns < index_written_ns;
}

// Gives the index on disk the file's present stamp, replacing it whole by renaming so that no
// process ever reads half an index. This only spares the next process the hashing: where the
// index may not be written (a system-wide install opened by a user), the index kept stays right.
void TryRestamp(const std::string& index_path, std::string_view index_text, mode_t mode,
                const DeviceFileStamp& stamp) {
  const std::optional<std::string> restamped = RestampDeviceIndex(index_text, stamp);
  if (!restamped) return;
  const std::string partial = index_path + "." + std::to_string(getpid()) + ".partial";
  bool written = false;
  {
    const FileDescriptor out(open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (out.get() < 0) return;
    written = WriteWhole(out.get(), *restamped) == 0;
  }
  if (!written || std::rename(partial.c_str(), index_path.c_str()) != 0) unlink(partial.c_str());
}

}  // namespace

// A read-only view of a whole file. Mapping instead of reading spares a fresh process the page
// faults and the copy of a buffer as large as the file: the pages come from the page cache.
class IndexedDeviceFile::Mapping {
 public:
  // Nothing when the file cannot be opened, examined or mapped. `populate` maps every page at
  // once, for a file that is about to be read whole.
  static std::unique_ptr<Mapping> Open(const std::string& path, bool populate = true) {
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return nullptr;
    struct stat info {};
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
      return nullptr;
    }
    void* address = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                         MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd.get(), 0);
    if (address == MAP_FAILED) return nullptr;
    // The mapping keeps the file's pages once the descriptor is closed.
    return std::unique_ptr<Mapping>(new Mapping(static_cast<const char*>(address), info));
  }
  ~Mapping() { munmap(const_cast<char*>(data_), Text().size()); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  std::string_view Text() const { return {data_, static_cast<std::size_t>(info_.st_size)}; }
  const struct stat& Info() const { return info_; }

 private:
  Mapping(const char* data, const struct stat& info) : data_(data), info_(info) {}
  const char* data_;
  struct stat info_;
};

std::optional<DeviceFileStamp> ReadDeviceFileStamp(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return StampOf(info);
}

std::unique_ptr<IndexedDeviceFile> IndexedDeviceFile::TryOpen(const std::string& path) {
  const std::string index_path = DeviceIndexPath(path);
  const std::unique_ptr<Mapping> index_file = Mapping::Open(index_path);
  if (!index_file) return nullptr;
  std::optional<DeviceIndex> index = ParseDeviceIndex(index_file->Text());
  if (!index) return nullptr;
  // The stamp is taken from the very file that is mapped, so nothing can slip in between.
  const std::optional<DeviceFileStamp> seen = ReadDeviceFileStamp(path);
  const bool trusted =
      seen && StampTrusted(*index, *seen, Nanoseconds(index_file->Info().st_mtim));
  std::unique_ptr<Mapping> devices = Mapping::Open(path, /*populate=*/!trusted);
  if (!devices || devices->Text().size() != index->file_size) return nullptr;
  const DeviceFileStamp mapped = StampOf(devices->Info());
  if (!trusted || mapped != *seen) {
    if (DeviceFileHash(devices->Text()) != index->file_hash) return nullptr;
    TryRestamp(index_path, index_file->Text(), index_file->Info().st_mode & 0777, mapped);
  }
  return std::unique_ptr<IndexedDeviceFile>(
      new IndexedDeviceFile(path, std::move(devices), *std::move(index)));
}

IndexedDeviceFile::IndexedDeviceFile(std::string path, std::unique_ptr<Mapping> mapping,
                                     DeviceIndex index)
    : path_(std::move(path)),
      mapping_(std::move(mapping)),
      index_(std::move(index)),
      parsed_(index_.devices.size()) {}

IndexedDeviceFile::~IndexedDeviceFile() = default;

XmlElement IndexedDeviceFile::Device(std::size_t position) {
  std::optional<XmlDocument>& parsed = parsed_.at(position);
  if (!parsed) {
    const IndexedDevice& entry = index_.devices[position];
    try {
      parsed = XmlDocument::LoadText(mapping_->Text().substr(entry.offset, entry.length));
    } catch (const Error& error) {
      throw Error(path_ + ", device " + std::to_string(position + 1) + ": " + error.what());
    }
  }
  return parsed->Root();
}

}  // namespace flashet
