/*
 * Runs the staged flashet-sim as a child process to make a chip directory under the system's
 * temporary folder, and steers this process to it through two environment variables. Tracing,
 * timing and report counting then work on that directory. The destructor deletes it with
 * everything inside.
 */
#include "bench/transfer/bench_chip.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "bench/support/child_process.h"
#include "core/device_database.h"
#include "tests/support/stage.h"

namespace flashet::bench {
namespace {

std::string DevicesFile() { return test::SourceFile("data/AVR/devices.xml"); }

bool Tool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{test::StagedProgram("flashet-sim")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunChild(command).exit_code == 0;
}

}  // namespace

BenchChip::BenchChip(const std::string& device)
    : device_(device),
      folder_(std::filesystem::temp_directory_path() /
              ("flashet-bench-transfer-" + std::to_string(std::random_device{}()))) {
  std::filesystem::create_directories(folder_);
  // The order matters: Bind looks the device up by name, so the device file has to be loaded
  // first.
  ok_ = Tool({"create", chip(), "--device", device, "--devices", DevicesFile()}) &&
        LoadDeviceFile(DevicesFile()) && Bind();
}

BenchChip::~BenchChip() { std::filesystem::remove_all(folder_); }

bool BenchChip::Bind() {
  // Both variables are process-wide, so with two chips alive the last one bound is in effect.
  setenv("FLASHET_LIBPATH", test::SimLibPath().c_str(), 1);
  setenv("FLASHET_SIM_CHIP", chip().c_str(), 1);
  return FindDeviceByName(device_);
}

bool BenchChip::Trace(bool on) {
  std::filesystem::remove(chip() + "/trace.log");
  return Tool({"trace", chip(), on ? "on" : "off"});
}

// Counts the non-empty lines of the log; a log that cannot be opened gives 0.
int64_t BenchChip::TracedReports() const {
  std::ifstream trace(chip() + "/trace.log");
  int64_t reports = 0;
  std::string line;
  while (std::getline(trace, line)) reports += line.empty() ? 0 : 1;
  return reports;
}

bool BenchChip::Timing(const std::string& mode) {
  return Tool({"fault", chip(), "--timing", mode});
}

}  // namespace flashet::bench
