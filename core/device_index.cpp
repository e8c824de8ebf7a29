/*
 * Writes, reads and restamps a text index that lets one device be cut out of devices.xml by byte
 * offset instead of parsing the whole file. The index holds a header, the file's size and hash,
 * its stamp, the device count, and then a line per device with offset, length, three signature
 * numbers and name. BuildDeviceIndex throws when a device would not read the same on its own,
 * while ParseDeviceIndex returns nothing for a text that breaks the layout. BuildDeviceIndex and
 * StampLine write that layout and ParseDeviceIndex and StampLineSpan rely on it, so a change must
 * reach all four.
 */
#include "core/device_index.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/device_database.h"
#include "core/integer_text.h"
#include "core/xml_tree.h"
#include "platform/error.h"

namespace flashet {
namespace {

// Compared as a whole, newline included, so an index with another header is turned down before any
// number is read.
constexpr std::string_view kIndexHeader = "flashet-device-index 2\n";

// Copied with memcpy because the text need not be aligned for a 64-bit read. The bytes are taken
// in the machine's own order, so hashes agree only between machines of the same byte order.
uint64_t Word(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Each step is a bijection of the running value, so a changed word always changes the result.
uint64_t Step(uint64_t hash, uint64_t word) {
  // Must be odd: multiplying by an even number modulo 2^64 drops the top bit, and two different
  // words could then give one result.
  constexpr uint64_t kOddMultiplier = 0x9E3779B97F4A7C15ull;
  return std::rotl((hash ^ word) * kOddMultiplier, 31);
}

// Same tree below both elements: names, texts and the elements in order. Attributes are byte
// for byte the same when the element's text was cut at the right places, which the tree shows.
bool SameTree(XmlElement a, XmlElement b) {
  if (a.Name() != b.Name() || a.Text() != b.Text()) return false;
  XmlElement child_a = a.FirstChild();
  XmlElement child_b = b.FirstChild();
  for (; child_a && child_b; child_a = child_a.NextSibling(), child_b = child_b.NextSibling()) {
    if (!SameTree(child_a, child_b)) return false;
  }
  // Both must run out together; otherwise one element has children the other lacks.
  return !child_a && !child_b;
}

// Makes the checks that let an index entry answer in place of the tree, and throws when one fails.
// The length runs to the start of the next device, so it includes whatever stands between the two.
IndexedDevice IndexDevice(XmlElement device, std::string_view text, std::size_t offset,
                          std::size_t end) {
  const std::string described = DescribeDevice(device);
  const auto refuse = [&](const std::string& why) {
    return Error("devices.xml cannot be indexed: " + described + " " + why);
  };
  IndexedDevice indexed;
  indexed.offset = offset;
  indexed.length = end - offset;
  const XmlElement name = RequiredChild(device, device, "NAME");
  indexed.name = name.Text();
  // ParseDeviceIndex rejects a line without a name, so one such device would make the whole index
  // unreadable.
  if (indexed.name.empty()) throw refuse("has an empty NAME.");
  // The device list takes the first NAME depth-first, the searches the direct child.
  if (device.FindBelow("NAME") != name) throw refuse("has a NAME below another element first.");
  const XmlElement signature = RequiredChild(device, device, "SIGNATURE");
  static constexpr std::string_view kByteNames[3] = {"BYTE1", "BYTE2", "BYTE3"};
  for (int i = 0; i < 3; ++i) {
    // Converting here brings out a broken signature text while the index is built, so searches can
    // compare plain numbers.
    indexed.signature[i] =
        ElementInteger(RequiredChild(device, signature, kByteNames[i], "SIGNATURE"));
  }
  const XmlDocument alone = XmlDocument::LoadText(text.substr(offset, indexed.length));
  if (!SameTree(device, alone.Root())) throw refuse("does not read the same on its own.");
  return indexed;
}

// Reads one unsigned or signed decimal number followed by `separator`; advances `text`.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& value, char separator, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // An overflowing number fails too. The test for the end of the text must come before *end is
  // read; a number with nothing after it lacks its separator and is refused.
  if (error != std::errc() || end == text.data() + text.size() || *end != separator) return false;
  // Drops the digits and the separator: "120 45" read with a space gives 120 and leaves "45".
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

std::string StampLine(const DeviceFileStamp& stamp) {
  return std::to_string(stamp.modified_ns) + ' ' + std::to_string(stamp.changed_ns) + ' ' +
         std::to_string(stamp.inode) + ' ' + std::to_string(stamp.device) + '\n';
}

// Where the stamp line begins and ends in an index text: the header's second line follows it.
std::optional<std::pair<std::size_t, std::size_t>> StampLineSpan(std::string_view text) {
  if (!text.starts_with(kIndexHeader)) return std::nullopt;
  // Starting behind the header, this finds the end of the size and hash line.
  const std::size_t begin = text.find('\n', kIndexHeader.size());
  if (begin == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find('\n', begin + 1);
  if (end == std::string_view::npos) return std::nullopt;
  // The span includes the stamp's own newline, as StampLine's result does, so one can replace the
  // other exactly.
  return std::make_pair(begin + 1, end + 1);
}

}  // namespace

uint64_t DeviceFileHash(std::string_view text) {
  // Four independent lanes keep the multiplier busy; the lanes and the size fold together last.
  uint64_t lane0 = 1, lane1 = 2, lane2 = 3, lane3 = 4;
  const char* at = text.data();
  // Rounds down to whole blocks of 32 bytes: of 100 bytes, 96 go through the lanes and the last 4
  // are added one by one.
  const char* const blocks_end = at + text.size() / 32 * 32;
  for (; at != blocks_end; at += 32) {
    lane0 = Step(lane0, Word(at));
    lane1 = Step(lane1, Word(at + 8));
    lane2 = Step(lane2, Word(at + 16));
    lane3 = Step(lane3, Word(at + 24));
  }
  uint64_t hash = text.size();
  for (const uint64_t lane : {lane0, lane1, lane2, lane3}) hash = Step(hash, lane);
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
  // change the hash.
  for (; at != text.data() + text.size(); ++at) hash = Step(hash, static_cast<unsigned char>(*at));
  return hash;
}

std::string BuildDeviceIndex(std::string_view devices_xml, const DeviceFileStamp& stamp) {
  const XmlDocument document = XmlDocument::LoadText(devices_xml);
  const XmlElement root = document.Root();
  if (!root) throw Error("devices.xml cannot be indexed: it has no document element.");
  std::vector<XmlElement> devices;
  for (XmlElement device = root.FirstChild(); device; device = device.NextSibling()) {
    devices.push_back(device);
  }
  // The last closing tag is taken as the root's; it bounds the last device, which has no next
  // sibling to end at.
  const std::size_t root_end = devices_xml.rfind("</");
  std::string index(kIndexHeader);
  index += std::to_string(devices_xml.size()) + ' ';
  // A 64-bit number has at most 16 hex digits. to_chars writes no terminator, so the digits are
  // appended by their range.
  char hash[17];
  const auto hash_end = std::to_chars(hash, hash + 16, DeviceFileHash(devices_xml), 16).ptr;
  index.append(hash, hash_end);
  index += '\n' + StampLine(stamp) + std::to_string(devices.size()) + '\n';
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const std::ptrdiff_t start = devices[i].SourceOffset();
    // Starts at 120 and 480 with the root's end at 900 give lengths of 360 and 420.
    const std::ptrdiff_t end =
        i + 1 < devices.size() ? devices[i + 1].SourceOffset()
                               : static_cast<std::ptrdiff_t>(root_end);
    if (start < 0 || end <= start || root_end == std::string_view::npos) {
      throw Error("devices.xml cannot be indexed: " + DescribeDevice(devices[i]) +
                  " has no place in the text.");
    }
    const IndexedDevice device = IndexDevice(devices[i], devices_xml, static_cast<std::size_t>(start),
                                             static_cast<std::size_t>(end));
    index += std::to_string(device.offset) + ' ' + std::to_string(device.length);
    for (const int32_t value : device.signature) index += ' ' + std::to_string(value);
    // The name goes last because it is read up to the end of the line, and so may contain spaces.
    index += ' ' + device.name + '\n';
  }
  return index;
}

std::optional<DeviceIndex> ParseDeviceIndex(std::string_view text) {
  if (!text.starts_with(kIndexHeader)) return std::nullopt;
  text.remove_prefix(kIndexHeader.size());
  DeviceIndex index;
  std::size_t count = 0;
  // Each call moves `text` on, so the order here is the order in the file. A device line takes
  // more than one byte, so a count above the bytes left cannot be true; it is refused before
  // resize would allocate for it.
  if (!TakeNumber(text, index.file_size, ' ') || !TakeNumber(text, index.file_hash, '\n', 16) ||
      !TakeNumber(text, index.file_stamp.modified_ns, ' ') ||
      !TakeNumber(text, index.file_stamp.changed_ns, ' ') ||
      !TakeNumber(text, index.file_stamp.inode, ' ') ||
      !TakeNumber(text, index.file_stamp.device, '\n') || !TakeNumber(text, count, '\n') ||
      count > text.size()) {
    return std::nullopt;
  }
  index.devices.resize(count);
  for (IndexedDevice& device : index.devices) {
    if (!TakeNumber(text, device.offset, ' ') || !TakeNumber(text, device.length, ' ')) {
      return std::nullopt;
    }
    for (int32_t& value : device.signature) {
      if (!TakeNumber(text, value, ' ')) return std::nullopt;
    }
    const std::size_t line_end = text.find('\n');
    if (line_end == std::string_view::npos || line_end == 0) return std::nullopt;
    device.name = std::string(text.substr(0, line_end));
    text.remove_prefix(line_end + 1);
    // Subtracting avoids a sum that could wrap around. For a file of 1000 bytes, offset 900 with
    // length 200 fails because 200 is more than the 100 left.
    if (device.offset > index.file_size || device.length > index.file_size - device.offset) {
      return std::nullopt;
    }
  }
  // Text left over means the count and the device lines disagree.
  if (!text.empty()) return std::nullopt;
  return index;
}

// Replaces the stamp line and copies the rest unchanged. devices.xml itself is not looked at, so
// the caller must already know that its content still fits the index.
std::optional<std::string> RestampDeviceIndex(std::string_view index_text,
                                              const DeviceFileStamp& stamp) {
  // Parsed in full first, so a damaged index is not given a fresh stamp.
  if (!ParseDeviceIndex(index_text)) return std::nullopt;
  const auto span = StampLineSpan(index_text);
  if (!span) return std::nullopt;
  std::string restamped(index_text.substr(0, span->first));
  restamped += StampLine(stamp);
  restamped += index_text.substr(span->second);
  return restamped;
}

std::string DeviceIndexPath(const std::string& devices_xml_path) {
  return devices_xml_path + ".index";
}

}  // namespace flashet
