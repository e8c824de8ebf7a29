#pragma once
// One Intel HEX record, read from one line of text and checked completely (shape, digits,
// known type, checksum) before any of it is used. Internal to the image's loader.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace flashet::hex {

enum class RecordType : uint8_t {
  Data = 0x00,
  EndOfFile = 0x01,
  ExtendedSegmentAddress = 0x02,
  StartSegmentAddress = 0x03,
  ExtendedLinearAddress = 0x04,
  StartLinearAddress = 0x05,
};

struct Record {
  RecordType type = RecordType::Data;
  uint16_t address = 0;
  uint8_t count = 0;
  std::array<uint8_t, 255> data{};
};

// Where a line came from, for the error texts.
struct LinePlace {
  const std::string& file_name;
  int64_t line = 0;
};

// Reads `text` (one line, its line end and surrounding blanks already removed) into `record`.
// Throws Error naming the file and line for a malformed record; for a type the image does not
// know (the end record counts only as exactly ":00000001FF") the detail is
// "Błąd rekordu pliku hex! " + the record's 9-character head.
void ParseRecord(std::string_view text, const LinePlace& place, Record& record);

// "Hex file '<name>', line <n>: <detail>."
std::string LineErrorText(const LinePlace& place, const std::string& detail);

}  // namespace flashet::hex
