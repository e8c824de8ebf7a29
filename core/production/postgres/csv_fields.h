#pragma once
// CSV (RFC 4180) as the production record writes it: fields holding a comma, a quote, CR or LF
// are quoted with quotes doubled, each line ends with CR LF. The reader takes back what the
// writer wrote, line ends inside quoted fields included.
#include <string>
#include <vector>

namespace flashet::pg {

// One line, CR LF included.
std::string CsvLine(const std::vector<std::string>& fields);

// Every line of `text`, split into its fields. A last line without its line end counts; an
// unfinished quoted field (a line torn by a crash) ends the text and is left out.
std::vector<std::vector<std::string>> CsvLines(const std::string& text);

}  // namespace flashet::pg
