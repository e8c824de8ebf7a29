/*
 * Builds the text pieces of a production record: the time stamp, the operations list and the CSV
 * line. The functions share no state and work from their arguments alone.
 */
#include "core/production_record_text.h"

#include <cstdio>
#include <ctime>

namespace flashet {

std::string RecordTimeText(std::chrono::system_clock::time_point time) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  // Seconds go through the calendar conversion and the remainder is printed separately: 1500 ms
  // gives second 01 and .500.
  const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(milliseconds % 1000));
  return text;
}

std::string JoinedOperations(const std::vector<std::string>& operations) {
  std::string text;
  for (const std::string& operation : operations) text += (text.empty() ? "" : "+") + operation;
  return text;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t index = 0; index < fields.size(); ++index) {
    if (index != 0) line += ',';
    const std::string& field = fields[index];
    // An empty field takes the unquoted path and adds nothing between its commas, so later columns
    // keep their places; a"b is written as "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) {
      line += c;
      if (c == '"') line += '"';
    }
    line += '"';
  }
  return line + "\r\n";
}

}  // namespace flashet
