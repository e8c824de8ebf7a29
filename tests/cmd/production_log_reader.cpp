#include "tests/cmd/production_log_reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/process.h"
#include "tests/support/stage.h"

namespace flashet::test {

std::vector<RecordRow> ReadProductionLog(const std::string& path) {
  const ProcessResult read =
      RunProcess("python3", {SourceFile("tests/cmd/read_production_log.py"), path}, {});
  EXPECT_EQ(read.exit_code, 0) << read.err << read.out;
  if (read.exit_code != 0) return {};
  std::vector<RecordRow> rows;
  const nlohmann::json parsed = nlohmann::json::parse(read.out);
  for (const auto& row : parsed.at("rows")) {
    rows.push_back(row.get<RecordRow>());
  }
  EXPECT_FALSE(rows.empty()) << "no record in " << path << ": " << read.out;
  return rows;
}

std::string Sha256SumOf(const std::string& path) {
  const ProcessResult sum = RunProcess("sha256sum", {path}, {});
  return sum.out.substr(0, 64);
}

}  // namespace flashet::test
