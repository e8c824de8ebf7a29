#pragma once
// The production record's texts that every store writes alike, so a line reads the same time,
// operations and CSV whether its records went to the CSV file, the spool or the line's database.
#include <chrono>
#include <string>
#include <vector>

namespace flashet {

// UTC, ISO 8601 with milliseconds: "2026-12-18T09:24:00.123Z".
std::string RecordTimeText(std::chrono::system_clock::time_point time);
// The operations joined with "+": "erase+flash+verify".
std::string JoinedOperations(const std::vector<std::string>& operations);
// One CSV line (RFC 4180), CR LF included: fields holding a comma, a quote, CR or LF are quoted,
// quotes doubled.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace flashet
