#pragma once
// Reading back CSV (RFC 4180) as the production record writes it (flashet::CsvLine,
// core/production_record_text.h): fields holding a comma, a quote, CR or LF are quoted with
// quotes doubled, each line ends with CR LF. Line ends inside quoted fields are taken back too.
#include <string>
#include <vector>

namespace flashet::pg {

// Every line of `text`, split into its fields. A last line without its line end counts; an
// unfinished quoted field (a line torn by a crash) ends the text and is left out.
std::vector<std::vector<std::string>> CsvLines(const std::string& text);

}  // namespace flashet::pg
