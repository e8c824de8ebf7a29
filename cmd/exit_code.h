#pragma once
// What a script learns from FlashetCmd's exit code.
namespace flashet::cmd {

enum ExitCode : int {
  // The run reached its end and every operation it asked for succeeded (also --help, --version
  // and an empty command line, which prints the usage text).
  kExitSuccess = 0,
  // The run stopped early: a bad command line, the device database missing, the device unknown
  // or not identified, a serial-number check, a failed read, a file that could not be read or
  // written, or any other error.
  kExitStopped = 1,
  // The run reached its end but an operation failed: an erase, setting the clock before a
  // write, a write, a verification (a difference, or a read-back that failed), or a memory
  // the blank check found not blank.
  kExitOperationFailed = 2,
};

}  // namespace flashet::cmd
