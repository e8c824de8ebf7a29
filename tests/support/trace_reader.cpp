#include "tests/support/trace_reader.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace flashet::test {

std::vector<TracedReport> ReadTrace(const std::string& chip_folder) {
  std::vector<TracedReport> trace;
  std::ifstream file(chip_folder + "/trace.log");
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    TracedReport report;
    fields >> report.direction;
    for (uint8_t& byte : report.bytes) {
      unsigned value = 0;
      fields >> std::hex >> value;
      byte = static_cast<uint8_t>(value);
    }
    EXPECT_FALSE(fields.fail()) << "unreadable trace line: " << line;
    trace.push_back(report);
  }
  return trace;
}

}  // namespace flashet::test
