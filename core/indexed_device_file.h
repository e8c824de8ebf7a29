#pragma once
// A devices.xml served through its index (core/device_index.h): the file is mapped, never
// copied, and a device element is parsed only when it is first asked for, then kept for the
// life of this object. Opening checks that the index names exactly the file beside it: while
// the file shows the stamp the index keeps, and the index was written after that stamp, the
// file is trusted unread; otherwise its bytes are hashed, and when they still match, the index
// is given the file's new stamp where it may be rewritten, so the next process trusts it again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/device_index.h"
#include "core/xml_tree.h"

namespace flashet {

// The stamp of the file at `path` as the file system shows it now; nothing when it cannot be
// examined.
std::optional<DeviceFileStamp> ReadDeviceFileStamp(const std::string& path);

class IndexedDeviceFile {
 public:
  // Nothing when `path` has no index beside it, the index is unreadable or not well-formed, or
  // it was made from other bytes than the file holds now; the caller then reads the whole file.
  static std::unique_ptr<IndexedDeviceFile> TryOpen(const std::string& path);
  ~IndexedDeviceFile();
  IndexedDeviceFile(const IndexedDeviceFile&) = delete;
  IndexedDeviceFile& operator=(const IndexedDeviceFile&) = delete;

  std::size_t DeviceCount() const { return index_.devices.size(); }
  const IndexedDevice& Entry(std::size_t position) const { return index_.devices[position]; }
  // The device element at `position` (below DeviceCount()), parsed on first use. Throws Error
  // naming the file when the element does not parse, which a matching index rules out.
  XmlElement Device(std::size_t position);

 private:
  class Mapping;
  IndexedDeviceFile(std::string path, std::unique_ptr<Mapping> mapping, DeviceIndex index);

  std::string path_;
  std::unique_ptr<Mapping> mapping_;
  DeviceIndex index_;
  std::vector<std::optional<XmlDocument>> parsed_;
};

}  // namespace flashet
