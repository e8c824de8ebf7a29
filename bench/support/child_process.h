#pragma once
// The programs a benchmark measures, run as real child processes in the benchmark's own
// environment, standard input from /dev/null. What comes back is the child's own: its wall
// time, its CPU time (user + system, from wait4, so the parent's work never counts) and its exit
// code. Throws std::runtime_error when the program cannot be started.
#include <string>
#include <vector>

namespace flashet::bench {

struct ChildRun {
  int exit_code = -1;       // as a shell reports it: 128 + the signal when a signal ended it
  double wall_seconds = 0;  // from the start to the end of the child
  double cpu_seconds = 0;   // user + system time of the child alone
  // The child's peak resident memory. The kernel counts the parent's peak in it too, so the
  // figure is the child's only when a small launcher (runstat) is the parent.
  long peak_rss_kib = 0;
  std::string output;       // standard output and error in the order written, when kept
};

enum class ChildOutput { kDiscarded, kKept };

// Runs `command` (its first word a path, or a bare name looked up in PATH) to its end.
ChildRun RunChild(const std::vector<std::string>& command,
                  ChildOutput output = ChildOutput::kDiscarded);

// Seconds from the start of `command` to the moment its standard output holds `text`
// (standard error discarded); the child is then waited for. Throws when the child ends
// without writing `text`.
double SecondsUntilOutput(const std::vector<std::string>& command, const std::string& text);

}  // namespace flashet::bench
