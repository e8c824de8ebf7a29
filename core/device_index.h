#pragma once
// The index that ships beside devices.xml ("devices.xml.index") so that a fresh process finds
// its device without building a tree of the whole file. It is made at build time from a
// devices.xml that parsed completely, and it names that file by its size and hash: an index
// that does not match the file beside it byte for byte is not used, and the file is then read
// as a whole. Per device it records where the device element lies in the file, its NAME and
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

struct IndexedDevice {
  std::size_t offset = 0;  // of the device element's "<"
  std::size_t length = 0;  // up to the next device element or the document element's end tag
  std::string name;        // the NAME text, which is also the first NAME depth-first
  int32_t signature[3] = {0, 0, 0};  // BYTE1..BYTE3 as integer text
};

struct DeviceIndex {
  std::size_t file_size = 0;
  uint64_t file_hash = 0;
  std::vector<IndexedDevice> devices;
};

// The index text of a devices.xml. Throws Error with the reason when the file does not parse,
// or when a device could not be served from the index exactly as from the whole tree (no or an
// empty NAME, a NAME that is not the first one depth-first, a missing or broken signature, an
// element that does not parse on its own into the same tree).
std::string BuildDeviceIndex(std::string_view devices_xml);

// The index read back; nothing when the text is not a well-formed index.
std::optional<DeviceIndex> ParseDeviceIndex(std::string_view index_text);

// Where the index of a devices.xml lies.
std::string DeviceIndexPath(const std::string& devices_xml_path);

}  // namespace flashet
