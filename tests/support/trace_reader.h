#pragma once
// The reports a virtual chip traced (flashet-sim trace on): one line each in DIR/trace.log,
// ">" for a report sent to the programmer, "<" for one it answered, then the 65 bytes.
#include <string>
#include <vector>

#include "core/link.h"

namespace flashet::test {

struct TracedReport {
  char direction = ' ';
  CommandReport bytes{};
};

// Every report of `chip_folder`/trace.log, in order; an unreadable line fails the test.
std::vector<TracedReport> ReadTrace(const std::string& chip_folder);

}  // namespace flashet::test
