#pragma once
// Runs a program as a real child process with a chosen environment and captures what it wrote
// to standard output and standard error (through files, so nothing can block on a full pipe).
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace flashet::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when the process did not end normally (a signal)
  std::string out;
  std::string err;
};

// `environment`: variables to set (a value) or remove (nullopt) on top of this process's own.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

enum class ErrorStream { kSeparate, kIntoOutput };

// `program` is a path, or a bare name looked up in PATH. Standard input is /dev/null. With ErrorStream::kIntoOutput both streams go to one file, in the
// order the program wrote them, and `err` stays empty. Throws std::runtime_error when the
// program cannot be started.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const EnvironmentChanges& environment,
                         ErrorStream error_stream = ErrorStream::kSeparate);

// The lines of a text, without their line ends.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace flashet::test

namespace flashet::test {

// A child process whose standard output the test reads while it runs (standard error and input
// go to /dev/null). The destructor kills the child and waits for it.
class RunningProcess {
 public:
  RunningProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const EnvironmentChanges& environment);
  ~RunningProcess();
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  // Reads until the output so far contains `text`; false at the end of the output.
  bool ReadUntil(const std::string& text);
  // Waits up to `timeout` for the child to end: its exit code (-1 after a signal), or nothing
  // when it is still running.
  std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
  const std::string& output() const { return output_; }
  // Closes the reading end, as a reader that went away would: the child's next write to
  // standard output meets a pipe without a reader.
  void CloseOutput();
  // The child's process id, for signals; -1 once it was waited for.
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int read_end_ = -1;
  std::string output_;
};

}  // namespace flashet::test
