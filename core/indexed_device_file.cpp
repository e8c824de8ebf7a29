#include "core/indexed_device_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <utility>

#include "platform/error.h"

namespace flashet {

// A read-only view of a whole file. Mapping instead of reading spares a fresh process the page
// faults and the copy of a buffer as large as the file: the pages come from the page cache.
class IndexedDeviceFile::Mapping {
 public:
  // Nothing when the file cannot be opened, examined or mapped.
  static std::unique_ptr<Mapping> Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* address = MAP_FAILED;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      address = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                     MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    close(fd);  // the mapping keeps the file's pages
    if (address == MAP_FAILED) return nullptr;
    return std::unique_ptr<Mapping>(
        new Mapping(static_cast<const char*>(address), static_cast<std::size_t>(info.st_size)));
  }
  ~Mapping() { munmap(const_cast<char*>(data_), size_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  std::string_view Text() const { return {data_, size_}; }

 private:
  Mapping(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_;
  std::size_t size_;
};

std::unique_ptr<IndexedDeviceFile> IndexedDeviceFile::TryOpen(const std::string& path) {
  const std::unique_ptr<Mapping> index_file = Mapping::Open(DeviceIndexPath(path));
  if (!index_file) return nullptr;
  std::optional<DeviceIndex> index = ParseDeviceIndex(index_file->Text());
  if (!index) return nullptr;
  std::unique_ptr<Mapping> devices = Mapping::Open(path);
  if (!devices || devices->Text().size() != index->file_size ||
      DeviceFileHash(devices->Text()) != index->file_hash) {
    return nullptr;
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
