/*
 * Turns one line of Intel HEX text into a Record, or throws an Error that names the file and line.
 * ParseRecord first tries ParseWellFormed, which only answers yes or no. When that says no,
 * ParseRecord reads the same text again step by step, and the first check that fails chooses the
 * message. Both readings must accept the same lines, so a rule changed in one has to change in the
 * other.
 */
#include "hex/hex_record.h"

#include "hex/hex_digits.h"
#include "platform/error.h"
#include "platform/hex_text.h"

namespace flashet::hex {
namespace {

constexpr size_t kHeadLength = 9;  // ':' LL AAAA TT
// The end record is matched on its whole head, so type 01 with any other count or address counts
// as an unknown type.
constexpr std::string_view kEndHead = ":00000001";

[[noreturn]] void Fail(const LinePlace& place, const std::string& detail) {
  throw Error(LineErrorText(place, detail));
}

// Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7E.
bool IsPrintable(char c) { return c >= 0x20 && c <= 0x7E; }

// Text that is about to be quoted in an error is known to be printable by then.
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The caller must have checked that offset + digits lies within the text. One bad digit throws
// with the whole field quoted; "1A" gives 1 * 16 + 10 = 26.
int ReadField(std::string_view text, size_t offset, size_t digits, const LinePlace& place,
              const char* what) {
  int value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int digit = DigitValue(text[offset + i]);
    if (digit < 0) {
      Fail(place, std::string(what) + " " + Quoted(text.substr(offset, digits)) +
                      " is not hexadecimal");
    }
    value = value * 16 + digit;
  }
  return value;
}

bool IsKnownType(int type) {
  return type == static_cast<int>(RecordType::Data) ||
         type == static_cast<int>(RecordType::ExtendedSegmentAddress) ||
         type == static_cast<int>(RecordType::StartSegmentAddress) ||
         type == static_cast<int>(RecordType::ExtendedLinearAddress) ||
         type == static_cast<int>(RecordType::StartLinearAddress);
}

// A well-formed record read in one pass: every character after ':' a digit, the length the
// byte count asks for, a known type, a right checksum. False for anything else, which the
// checked reading below then reports in its own words.
bool ParseWellFormed(std::string_view text, Record& record) {
  // Eleven characters are the head plus a checksum, so the four reads below stay inside the text.
  if (text.size() < kHeadLength + 2 || text.front() != ':') return false;
  // A character that is no digit has the value -1, whose sign bit survives the OR.
  int any_bad = 0;
  const auto byte_at = [&](size_t offset) {
    const int high = DigitValue(text[offset]);
    const int low = DigitValue(text[offset + 1]);
    any_bad |= high | low;
    return static_cast<uint8_t>(static_cast<unsigned>(high) << 4 | static_cast<unsigned>(low));
  };
  const uint8_t count = byte_at(1);
  const uint8_t address_high = byte_at(3);
  const uint8_t address_low = byte_at(5);
  const uint8_t type = byte_at(7);
  // The length must match before the loop runs, since count alone decides how far it reads. A
  // count of 0x10 needs 9 + 32 + 2 = 43 characters.
  if (any_bad < 0 || text.size() != kHeadLength + 2 * size_t{count} + 2) return false;
  unsigned sum = unsigned{count} + address_high + address_low + type;
  for (size_t i = 0; i < count; ++i) {
    record.data[i] = byte_at(kHeadLength + 2 * i);
    sum += record.data[i];
  }
  sum += byte_at(text.size() - 2);
  // The checksum brings the sum of all bytes to a multiple of 256. For ":0100000041BE" that is
  // 0x01 + 0x41 + 0xBE = 0x100.
  if (any_bad < 0 || (sum & 0xFFu) != 0) return false;
  if (!(IsKnownType(type) || text.substr(0, kHeadLength) == kEndHead)) return false;
  record.type = static_cast<RecordType>(type);
  record.address = static_cast<uint16_t>(address_high << 8 | address_low);
  record.count = count;
  return true;
}

}  // namespace

// Adds the closing full stop itself, so details are passed without one.
std::string LineErrorText(const LinePlace& place, const std::string& detail) {
  return "Hex file '" + place.file_name + "', line " + std::to_string(place.line) + ": " +
         detail + ".";
}

void ParseRecord(std::string_view text, const LinePlace& place, Record& record) {
  // A failed attempt may already have overwritten part of record.data, but not the type, address
  // or count.
  if (ParseWellFormed(text, record)) return;
  for (const char c : text) {
    if (!IsPrintable(c)) {
      // The cast keeps a byte such as 0xC3 from turning negative where char is signed.
      Fail(place, "the line holds the character 0x" +
                      HexText(static_cast<unsigned char>(c), 2) + ", which no hex record holds");
    }
  }
  if (text.empty() || text.front() != ':') Fail(place, "a record must start with ':'");
  if (text.size() < kHeadLength + 2) Fail(place, "the record " + Quoted(text) + " is too short");

  const int count = ReadField(text, 1, 2, place, "the byte count");
  const int address = ReadField(text, 3, 4, place, "the address");
  const int type = PairValue(text.data() + 7);
  const std::string_view head = text.substr(0, kHeadLength);
  // Tested before the length, so a line with an unknown type gets this message even when its
  // length is wrong too. A type that is not hexadecimal also ends here.
  if (!(IsKnownType(type) || head == kEndHead)) {
    // The words users and scripts know this failure by stay whole, at the end of the line.
    throw Error("Hex file '" + place.file_name + "', line " + std::to_string(place.line) +
                ": Błąd rekordu pliku hex! " + std::string(head));
  }

  const size_t expected_length = kHeadLength + 2 * static_cast<size_t>(count) + 2;
  if (text.size() != expected_length) {
    Fail(place, "the record has " + std::to_string(text.size()) + " characters, its byte count " +
                    std::string(text.substr(1, 2)) + " asks for " + std::to_string(expected_length));
  }

  unsigned sum = static_cast<unsigned>(count) + (static_cast<unsigned>(address) >> 8) +
                 (static_cast<unsigned>(address) & 0xFFu) + static_cast<unsigned>(type);
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const int byte = PairValue(text.data() + kHeadLength + 2 * i);
    if (byte < 0) {
      Fail(place, "the data byte " + Quoted(text.substr(kHeadLength + 2 * i, 2)) +
                      " is not hexadecimal");
    }
    record.data[i] = static_cast<uint8_t>(byte);
    sum += static_cast<unsigned>(byte);
  }
  const int found = ReadField(text, expected_length - 2, 2, place, "the checksum");
  // The outer mask matters when the low byte of the sum is 0: 0x100 becomes 0x00. A sum of 0x42
  // gives 0xBE.
  const unsigned expected = (0x100u - (sum & 0xFFu)) & 0xFFu;
  if (static_cast<unsigned>(found) != expected) {
    Fail(place, "wrong checksum: expected " + HexText(expected, 2) + ", found " +
                    HexText(found, 2));
  }

  // Set only after the checksum matched; a throw above leaves these three fields as they were.
  record.type = static_cast<RecordType>(type);
  record.address = static_cast<uint16_t>(address);
  record.count = static_cast<uint8_t>(count);
}

}  // namespace flashet::hex
