#pragma once
// Option pairs that cannot mean what the user wrote. The run would quietly drop one half, so it
// is refused instead: one line on standard error, exit code 1, nothing done.
//   "-n" without "-w"   "-n needs -w: the serial number has no address to go to."
//   "-F" with "-f"      "-F and -f cannot be used together: -F reads the Flash, -f writes it."
// Options are looked up as the run looks them up: any word equal to the option.
#include <optional>
#include <string>
#include <vector>

namespace flashet::cmd {

// `words` as CommandLine holds them, the program path first. The first refusal, or nothing.
std::optional<std::string> ContradictoryOptionsRefusal(const std::vector<std::string>& words);

}  // namespace flashet::cmd
