/*
 * Splits CSV text in one pass: characters gather in a field, a comma moves it to the current line,
 * and a line end moves that line to the result.
 */
#include "core/production/postgres/csv_fields.h"

namespace flashet::pg {

std::vector<std::vector<std::string>> CsvLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> fields;
  std::string field;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '"') {
      ++at;
      bool closed = false;
      while (at < text.size()) {
        if (text[at] != '"') {
          field += text[at++];
        } else if (at + 1 < text.size() && text[at + 1] == '"') {
          field += '"';
          at += 2;
        } else {
          ++at;
          closed = true;
          break;
        }
      }
      // The torn line's finished fields are dropped with it.
      if (!closed) return lines;
      continue;
    }
    const char c = text[at++];
    if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // CR LF is one line end; a separate LF would add a line holding one empty field.
      if (c == '\r' && at < text.size() && text[at] == '\n') ++at;
      fields.push_back(std::move(field));
      field.clear();
      lines.push_back(std::move(fields));
      fields.clear();
    } else {
      field += c;
    }
  }
  // "a," without a line end still yields two fields, "a" and "".
  if (!field.empty() || !fields.empty()) {
    fields.push_back(std::move(field));
    lines.push_back(std::move(fields));
  }
  return lines;
}

}  // namespace flashet::pg
