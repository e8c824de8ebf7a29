#include "tests/production_store/store_fixture.h"

#include <sstream>

namespace flashet::test {

StationLines ParseStationLines(const std::string& output) {
  StationLines lines;
  for (const std::string& line : SplitLines(output)) {
    std::istringstream words(line);
    std::string kind;
    std::string run;
    words >> kind >> run;
    if (kind == "claimed") {
      std::string number;
      words >> number;
      lines.claimed[run] = static_cast<uint32_t>(std::stoul(number, nullptr, 16));
    } else if (kind == "refused") {
      lines.refused.push_back(line);
    } else if (kind == "problem") {
      lines.problems.push_back(line);
    } else if (kind == "finished") {
      ++lines.finished;
    }
  }
  return lines;
}

}  // namespace flashet::test
