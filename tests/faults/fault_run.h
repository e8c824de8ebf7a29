#pragma once
// One FlashetCmd operation on a small virtual ATtiny13, run whole as a real process, and the
// checks every run must pass whatever fault the programmer shows: it ends by itself with one of
// the program's exit codes, it never ends with 0 unless the chip or the file really holds what
// the run was for, and a failure is explained by one of the system's messages.
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"

namespace flashet::test {

enum class Operation {
  kIdentify,
  kErase,
  kWriteFlash,
  kWriteEEPROM,
  kReadFlash,
  kReadEEPROM,
  kWriteAndVerifyFlash,
};

std::string OperationName(Operation operation);

// A chip with known content, a file to write, and the run of one operation on it.
class FaultRun {
 public:
  explicit FaultRun(Operation operation);

  VirtualChip& chip() { return chip_; }
  // Sets the fault (words of `flashet-sim fault`), runs the operation, returns the result.
  ProcessResult Run(const std::vector<std::string>& fault_words);
  // The reads and reports the operation exchanges when nothing goes wrong (from the trace).
  struct Exchanges {
    int reads = 0;
    int reports = 0;
    int block_reads = 0;
  };
  Exchanges CountCleanRun();

  // Adds a failure to the current test when the result breaks one of the rules above.
  void CheckOutcome(const ProcessResult& result);

 private:
  std::vector<std::string> Words() const;

  Operation operation_;
  VirtualChip chip_;
  std::string flash_file_;
  std::string eeprom_file_;
  std::string output_file_;
};

}  // namespace flashet::test
