#include "tests/link/link_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/hex_text.h"
#include "tests/support/process.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

std::string Canonical(const std::string& path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

}  // namespace

std::vector<std::string> CommandSequence(const std::vector<TracedReport>& trace) {
  std::vector<std::string> sequence;
  for (const TracedReport& report : trace) {
    sequence.push_back(std::string(1, report.direction) + " " + HexByte(report.bytes[1]));
  }
  return sequence;
}

std::string FormatReport(const TracedReport& report) {
  std::string text(1, report.direction);
  for (const uint8_t byte : report.bytes) text += " " + HexByte(byte);
  return text;
}

void RunSimTool(const std::vector<std::string>& arguments) {
  const ProcessResult result = RunProcess(StagedProgram("flashet-sim"), arguments, {});
  ASSERT_EQ(result.exit_code, 0) << "flashet-sim: " << result.err;
}

bool MappedInProcess(const std::string& path) {
  const std::string wanted = Canonical(path);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.find('/');
    if (slash != std::string::npos && line.substr(slash) == wanted) return true;
  }
  return false;
}

void VirtualProgrammerTest::SetUp() {
  chip_ = temp_.file("chip");
  setenv("FLASHET_LIBPATH", SimLibPath().c_str(), 1);
  setenv("FLASHET_SIM_CHIP", chip_.c_str(), 1);
  RunSimTool({"create", chip_, "--device", "ATmega328P"});
}

void VirtualProgrammerTest::TearDown() {
  // Every operation must end closed, whatever the test did.
  EXPECT_FALSE(TransportLoaded()) << "the transport library was left loaded";
}

void VirtualProgrammerTest::Fault(const std::string& flag, const std::string& value) {
  std::vector<std::string> arguments = {"fault", chip_, flag};
  if (!value.empty()) arguments.push_back(value);
  RunSimTool(arguments);
}

void VirtualProgrammerTest::ClearFaults() { RunSimTool({"fault", chip_, "--clear"}); }

void VirtualProgrammerTest::StartTrace() { RunSimTool({"trace", chip_, "on"}); }

std::vector<TracedReport> VirtualProgrammerTest::Trace() const { return ReadTrace(chip_); }

std::string VirtualProgrammerTest::SimTransportPath() { return SimLibPath() + "hidport/hidport.so"; }

}  // namespace flashet::test
