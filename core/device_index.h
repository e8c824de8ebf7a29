#pragma once
// The index that ships beside devices.xml ("devices.xml.index") so that a fresh process finds
// its device without building a tree of the whole file. It is made at build time from a
// devices.xml that parsed completely, and it names that file by its size and hash: an index
// that does not match the file beside it byte for byte is not used, and the file is then read
// as a whole. Proving the match by hashing costs a read of the whole file, so the index also
// keeps what the file system said of the file when the match was last proven (its stamp), and
// while the file still shows that stamp its bytes are taken as unchanged (as git trusts its
// index). Per device it records where the device element lies in the file, its NAME and
// its three signature values, so that the searches need no parsing and only the device made
// current is parsed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flashet {

// A fast 64-bit hash of a whole file's bytes; any single changed, added or removed byte
// changes it.
uint64_t DeviceFileHash(std::string_view text);

// What the file system says of devices.xml besides its size: any rewrite changes the modification
// time, a file put in its place by renaming changes the inode, copying it with its old times
// (cp -p) changes the change time. All zero names no file, which no file shows.
struct DeviceFileStamp {
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  uint64_t inode = 0;
  uint64_t device = 0;
  bool operator==(const DeviceFileStamp&) const = default;
};

struct IndexedDevice {
  std::size_t offset = 0;  // of the device element's "<"
  std::size_t length = 0;  // up to the next device element or the document element's end tag
  std::string name;        // the NAME text, which is also the first NAME depth-first
  int32_t signature[3] = {0, 0, 0};  // BYTE1..BYTE3 as integer text
};

struct DeviceIndex {
  std::size_t file_size = 0;
  uint64_t file_hash = 0;
  DeviceFileStamp file_stamp;
  std::vector<IndexedDevice> devices;
};

// The index text of a devices.xml. Throws Error with the reason when the file does not parse,
// or when a device could not be served from the index exactly as from the whole tree (no or an
// empty NAME, a NAME that is not the first one depth-first, a missing or broken signature, an
// element that does not parse on its own into the same tree).
// `stamp` is that of the file the text was read from; without one the first open hashes the file.
std::string BuildDeviceIndex(std::string_view devices_xml, const DeviceFileStamp& stamp = {});

// The same index with another stamp; nothing when `index_text` is not a well-formed index.
std::optional<std::string> RestampDeviceIndex(std::string_view index_text,
                                              const DeviceFileStamp& stamp);

// The index read back; nothing when the text is not a well-formed index.
std::optional<DeviceIndex> ParseDeviceIndex(std::string_view index_text);

// Where the index of a devices.xml lies.
std::string DeviceIndexPath(const std::string& devices_xml_path);

}  // namespace flashet
