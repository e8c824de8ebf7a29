#pragma once
// The production record: one CSV line (RFC 4180) per programming run or window operation, so a
// bench can show later which chip got which firmware and number. Every front end writes it the
// same way: the file is opened with O_APPEND, locked with flock (an advisory lock that every
// Flashet process takes), the header written when the file is empty, and each record goes out
// in one write(2), so parallel processes never interleave or tear lines.
//
// Columns, in order: time (UTC, ISO 8601 with milliseconds), program, programmer, device,
// signature (6 hex digits), operations (e.g. erase+flash+verify+eeprom), flash_file,
// flash_sha256, eeprom_file, eeprom_sha256, serial_number (hex, empty when none), result (ok or
// failed), message (the first error text, empty on success), seconds.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flashet {

struct ProductionRecord {
  std::chrono::system_clock::time_point time = std::chrono::system_clock::now();
  std::string program;
  std::string programmer;
  std::string device;
  std::string signature;
  std::vector<std::string> operations;  // joined with "+"
  std::string flash_file;
  std::string flash_sha256;
  std::string eeprom_file;
  std::string eeprom_sha256;
  std::optional<uint32_t> serial_number;
  int serial_digits = 8;  // hex digits the serial number is written with (4 for 16 bits)
  bool ok = false;
  std::string message;
  double seconds = 0;
};

// The header line, CR LF included.
const std::string& ProductionRecordHeader();
// One record as one CSV line, CR LF included. Fields holding a comma, a quote, CR or LF are
// quoted, quotes doubled.
std::string FormatProductionRecord(const ProductionRecord& record);

// SHA-256 of the file's bytes, as 64 lowercase hex digits. Throws flashet::Error
// "Cannot read file '<name>': <reason>." when it cannot be read.
std::string FileSha256(const std::string& file_name);
// The same, or an empty text when the file cannot be read: its load, which follows, stops the
// operation with the file's own error, and the record carries that.
std::string FileSha256OrEmpty(const std::string& file_name);
// SHA-256 of `size` bytes, 64 lowercase hex digits.
std::string Sha256Hex(const void* data, size_t size);

// Appends the record to `file_name` as described above, creating the file (mode 0666 less the
// umask) when needed. Throws flashet::Error "Production record could not be written to
// '<name>': <reason>." when the file cannot be opened, locked or written whole.
void AppendProductionRecord(const std::string& file_name, const ProductionRecord& record);

// The programmer an operation of this process uses, as the record names it: FLASHET_PROGRAMMER
// when set, else the serial number (or, without one, the device path) of the first programmer
// the transport lists; empty when that cannot be told.
std::string ProgrammerForRecord();

// Measures a record's seconds from construction.
class RecordClock {
 public:
  RecordClock() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace flashet
