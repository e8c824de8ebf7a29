#pragma once
// Records every pause this process asks the system for (nanosleep, clock_nanosleep), while still
// pausing for real: the link's fixed waits can then be checked for being present or absent
// without timing the machine.
#include <chrono>
#include <vector>

namespace flashet::test {

std::vector<std::chrono::nanoseconds> RecordedSleeps();
void ClearRecordedSleeps();

}  // namespace flashet::test
