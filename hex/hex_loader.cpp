// Reading an Intel HEX file into the image.
#include <string_view>

#include "hex/hex_digits.h"
#include "hex/hex_line_reader.h"
#include "hex/hex_record.h"
#include "hex/vtx_hex_file.h"
#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet {
namespace {

using hex::RecordType;

// Editors pad line ends with blanks and add empty lines; neither carries data, and every record
// is checked in full, so they are dropped. A blank before the ':' is another matter: no writer
// (avr-objcopy, srec_cat) puts one there and neither reader takes data from such a line, so the
// record head is unreadable and the load fails on it.
std::string_view WithoutTrailingBlanks(std::string_view line) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

int64_t BaseValue(const hex::Record& record, const hex::LinePlace& place) {
  if (record.count != 2) {
    throw Error(hex::LineErrorText(
        place, "an extended address record holds 2 bytes, this one " +
                   std::to_string(record.count)));
  }
  return int64_t{record.data[0]} << 8 | record.data[1];
}

}  // namespace

void TVTXHexFile::LoadFromFile(const std::string& file_name) {
  // Cleared before the open, so that a file that cannot be opened leaves an empty image, not the
  // last file's bytes. The second Clear is the loader's documented order and stays for that; it
  // costs one fill of the buffer and changes nothing.
  Clear();
  hex::LineReader reader(file_name);
  Clear();

  int64_t segment_base = 0;
  int64_t linear_base = 0;
  hex::Record record;
  std::string_view line;
  bool any_line = false;
  while (reader.Next(line)) {
    any_line = true;
    const std::string_view text = WithoutTrailingBlanks(line);
    if (text.empty()) continue;
    const hex::LinePlace place{file_name, reader.line_number()};
    hex::ParseRecord(text, place, record);
    switch (record.type) {
      case RecordType::EndOfFile:
        return;  // whatever follows the end record is not part of the file's data
      case RecordType::Data: {
        const int64_t address = record.address + segment_base + linear_base;
        if (record.count > 0 && address + record.count > ImageCapacity) {
          throw Error("Out of range. File contains data for address 0x" + HexText(address, 2) +
                      ".");
        }
        WriteBytes(record.data.data(), record.count, address);
        break;
      }
      case RecordType::ExtendedSegmentAddress:
        segment_base = BaseValue(record, place) * 16;
        break;
      case RecordType::ExtendedLinearAddress:
        linear_base = BaseValue(record, place) * 65536;
        break;
      case RecordType::StartSegmentAddress:
      case RecordType::StartLinearAddress:
        break;  // where a program starts running means nothing to an ISP write
    }
  }
  // A download cut short must not be programmed as if it were the whole file.
  if (!any_line) throw Error("Hex file '" + file_name + "' is empty.");
  throw Error("Hex file '" + file_name +
              "' ends without the end record ':00000001FF'; it may be incomplete.");
}

}  // namespace flashet
