#pragma once
// A run's id: 32 lower-case hexadecimal digits (128 random bits), fresh for every run, so a
// store can tell a claim retried after a lost reply from a new run's claim.
#include <string>

namespace flashet {

std::string NewRunId();

}  // namespace flashet
