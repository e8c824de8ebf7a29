#pragma once
// The production record file as an independent CSV reader sees it: Python's csv module
// (read_production_log.py beside this file) checks the header, that every row has one value per
// column and that lines end with CR LF, and hands the rows over as JSON.
#include <map>
#include <string>
#include <vector>

namespace flashet::test {

using RecordRow = std::map<std::string, std::string>;

// The rows of the file; a test failure (and no rows) when the reader refuses it.
std::vector<RecordRow> ReadProductionLog(const std::string& path);

// SHA-256 of a file by sha256sum, 64 lowercase hex digits.
std::string Sha256SumOf(const std::string& path);

}  // namespace flashet::test
