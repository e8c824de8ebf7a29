#pragma once
// The commands of flashet-sim, one function each. Every one takes the arguments after the
// command's name, writes its output to `out`, and throws flashet::Error with one clear line
// for a missing folder, an unknown device, a bad file or a bad option.
#include <iosfwd>
#include <string>
#include <vector>

namespace flashet::sim {

using Arguments = std::vector<std::string>;

void CreateCommand(const Arguments& arguments);
void ShowCommand(const Arguments& arguments, std::ostream& out);
void DumpCommand(const Arguments& arguments);
void LoadCommand(const Arguments& arguments);
void FaultCommand(const Arguments& arguments);
void SetCommand(const Arguments& arguments);
void TraceCommand(const Arguments& arguments);

}  // namespace flashet::sim
