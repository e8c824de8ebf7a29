// Every FlashetCmd operation under every fault of the virtual programmer, at every exchange of
// a small run: the run ends by itself, with the right message, never with exit code 0 unless
// the chip or the file holds what the run was for. Under the sanitizers the same runs also show
// that nothing leaks, the transport library included (a leak would end the run with
// LeakSanitizer's own exit code).
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/faults/fault_run.h"

namespace flashet::test {
namespace {

// How far the sweeps go for each operation. SweepCoversTheWholeRun checks that a clean run of
// the operation stays within these, so every exchange of it is hit.
struct Sweep {
  Operation operation;
  int reads;        // lost reply at read 0 .. reads-1
  int reports;      // unplug after 0 .. reports reports
  int block_reads;  // failed block read 0 .. block_reads-1
};

constexpr Sweep kSweeps[] = {
    {Operation::kIdentify, 8, 16, 0},
    {Operation::kErase, 16, 35, 0},
    {Operation::kWriteFlash, 14, 34, 0},
    {Operation::kWriteEEPROM, 13, 30, 0},
    {Operation::kReadFlash, 40, 80, 32},
    {Operation::kReadEEPROM, 8, 20, 2},
    {Operation::kWriteAndVerifyFlash, 18, 43, 2},
};

void PrintTo(const Sweep& sweep, std::ostream* out) { *out << OperationName(sweep.operation); }

class SweepCoversTheWholeRun : public ::testing::TestWithParam<Sweep> {};

TEST_P(SweepCoversTheWholeRun, CleanRunStaysWithinTheSweep) {
  const Sweep sweep = GetParam();
  FaultRun run(sweep.operation);
  const FaultRun::Exchanges clean = run.CountCleanRun();
  EXPECT_LE(clean.reads, sweep.reads);
  EXPECT_LE(clean.reports, sweep.reports);
  EXPECT_LE(clean.block_reads, sweep.block_reads);
  // A sweep far beyond the run would only repeat the clean run.
  EXPECT_GE(clean.reads + 4, sweep.reads);
}

INSTANTIATE_TEST_SUITE_P(Operations, SweepCoversTheWholeRun, ::testing::ValuesIn(kSweeps),
                         [](const ::testing::TestParamInfo<Sweep>& sweep_info) {
                           return OperationName(sweep_info.param.operation);
                         });

struct FaultCase {
  Operation operation;
  std::vector<std::string> fault;
  std::string name;
};

std::vector<FaultCase> AllFaultCases() {
  std::vector<FaultCase> cases;
  for (const Sweep& sweep : kSweeps) {
    const std::string operation = OperationName(sweep.operation);
    cases.push_back({sweep.operation, {"--no-programmer"}, operation + "_NoProgrammer"});
    cases.push_back({sweep.operation, {"--no-chip"}, operation + "_NoChip"});
    cases.push_back({sweep.operation, {"--probe-busy"}, operation + "_ProbeBusy"});
    for (int read = 0; read < sweep.reads; ++read) {
      cases.push_back({sweep.operation, {"--lose-reply", std::to_string(read)},
                       operation + "_LoseReply" + std::to_string(read)});
    }
    for (int block = 0; block < sweep.block_reads; ++block) {
      cases.push_back({sweep.operation, {"--fail-read-block", std::to_string(block)},
                       operation + "_FailReadBlock" + std::to_string(block)});
    }
    for (int reports = 0; reports <= sweep.reports; ++reports) {
      cases.push_back({sweep.operation, {"--unplug-after", std::to_string(reports)},
                       operation + "_UnplugAfter" + std::to_string(reports)});
    }
  }
  return cases;
}

void PrintTo(const FaultCase& fault_case, std::ostream* out) { *out << fault_case.name; }

class FaultInjection : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultInjection, RunEndsWithTheTruth) {
  FaultRun run(GetParam().operation);
  run.CheckOutcome(run.Run(GetParam().fault));
}

INSTANTIATE_TEST_SUITE_P(AllOperations, FaultInjection, ::testing::ValuesIn(AllFaultCases()),
                         NameOfCase());

// The faults whose outcome is known exactly, beyond the rules every run obeys.
struct ExactCase {
  Operation operation;
  std::vector<std::string> fault;
  int exit_code;
  std::string line;
  std::string name;
};

const ExactCase kExactCases[] = {
    {Operation::kIdentify, {"--no-programmer"}, 1, "Programmer not found!", "IdentifyNoProgrammer"},
    {Operation::kIdentify, {"--no-chip"}, 1, "Chip not found!", "IdentifyNoChip"},
    {Operation::kWriteFlash, {"--no-programmer"}, 2, "Programmer not found!", "WriteNoProgrammer"},
    {Operation::kWriteFlash, {"--no-chip"}, 2, "Entering programming mode failed.", "WriteNoChip"},
    {Operation::kReadFlash, {"--fail-read-block", "2"}, 1, "Reading Flash failed!", "ReadFlashBlock2"},
    {Operation::kReadEEPROM, {"--fail-read-block", "0"}, 1, "Reading EEPROM failed!", "ReadEEPROMBlock0"},
    {Operation::kWriteAndVerifyFlash, {"--fail-read-block", "1"}, 2, "Reading Flash failed!",
     "VerifyReadBackFails"},
};

void PrintTo(const ExactCase& exact_case, std::ostream* out) { *out << exact_case.name; }

class ExactFaultOutcome : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactFaultOutcome, ExitCodeAndMessage) {
  const ExactCase& expected = GetParam();
  FaultRun run(expected.operation);
  const ProcessResult result = run.Run(expected.fault);
  EXPECT_EQ(result.exit_code, expected.exit_code) << result.out << result.err;
  // Progress dots leave their line open, so a message may follow them on the same line.
  EXPECT_TRUE(result.out.find(expected.line) != std::string::npos ||
              result.err.find(expected.line) != std::string::npos)
      << result.out << result.err;
}

INSTANTIATE_TEST_SUITE_P(Faults, ExactFaultOutcome, ::testing::ValuesIn(kExactCases),
                         NameOfCase());

}  // namespace
}  // namespace flashet::test
