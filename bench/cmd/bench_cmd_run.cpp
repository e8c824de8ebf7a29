// A production-bench run of FlashetCmd, timed as a whole process: identify, erase, write and
// verify a full 32 KiB image on a virtual ATmega328P.
//   - Timing model off: the wall time splits into the CPU time the process spent (user + sys of
//     the child, the virtual programmer included) and the pauses the protocol prescribes (200 ms
//     after every LeaveProgMode, 100 ms after every busy probe before programming mode), counted
//     from the run itself.
//   - USB timing model on (1 ms per report): the wall time against the floor the protocol
//     allows, reports x 1 ms + the prescribed pauses, the reports counted from the trace.
//
//   bench_cmd_run [--benchmark_...]
// Needs the staged tree (FLASHET_STAGE_DIR, or the build's own).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "hex/vtx_hex_file.h"
#include "tests/support/stage.h"

namespace {

using flashet::TVTXHexFile;
using flashet::bench::ChildOutput;
using flashet::bench::ChildRun;
using flashet::bench::RunChild;

using flashet::test::StageDir;

int CountLines(const std::string& text, const std::string& wanted) {
  std::istringstream stream(text);
  int count = 0;
  for (std::string line; std::getline(stream, line);) count += line == wanted ? 1 : 0;
  return count;
}

int CommandOf(const std::string& trace_line) {
  return std::stoi(trace_line.substr(5, 2), nullptr, 16);
}
int ReplyByteOne(const std::string& trace_line) { return CommandOf(trace_line); }

// A virtual ATmega328P, a full 32 KiB image and the run's words, in a temporary folder.
class ProductionRun {
 public:
  explicit ProductionRun(const std::string& timing) {
    char pattern[] = "/tmp/flashet-bench-cmd-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    chip_ = folder_ + "/chip";
    image_ = folder_ + "/image.hex";
    setenv("FLASHET_LIBPATH", (StageDir() + "/lib/flashet-sim/").c_str(), 1);
    setenv("FLASHET_SIM_CHIP", chip_.c_str(), 1);
    setenv("FLASHET_REGISTRY_DIR", (folder_ + "/registry").c_str(), 1);

    TVTXHexFile image;
    std::mt19937 random(328);
    for (int64_t address = 0; address < 0x8000; ++address) {
      image.SetByte(static_cast<uint8_t>(random() & 0xFF), address);
    }
    image.SaveToFile(image_);
    Sim({"create", chip_, "--device", "ATmega328P"});
    Sim({"fault", chip_, "--timing", timing});
  }
  ~ProductionRun() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProductionRun(const ProductionRun&) = delete;
  ProductionRun& operator=(const ProductionRun&) = delete;

  ChildRun Run() const {
    ChildRun run = RunChild({StageDir() + "/bin/FlashetCmd", "-f", image_}, ChildOutput::kKept);
    if (run.exit_code != 0) throw std::runtime_error("FlashetCmd failed:\n" + run.output);
    return run;
  }

  // One traced run: the reports exchanged and the busy probes that paused before programming
  // mode.
  void CountFromTrace(int& reports, int& probe_pauses) const {
    Sim({"trace", chip_, "on"});
    Run();
    Sim({"trace", chip_, "off"});
    std::ifstream stream(chip_ + "/trace.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    reports = static_cast<int>(lines.size());
    probe_pauses = 0;
    for (size_t index = 0; index + 2 < lines.size(); ++index) {
      const bool probe_reply = lines[index].rfind("> ", 0) == 0 && CommandOf(lines[index]) == 0x65 &&
                               lines[index + 1].rfind("< ", 0) == 0;
      if (probe_reply && ReplyByteOne(lines[index + 1]) != 0 && CommandOf(lines[index + 2]) == 0x01) {
        ++probe_pauses;
      }
    }
    std::filesystem::remove(chip_ + "/trace.log");
  }

 private:
  void Sim(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command{StageDir() + "/bin/flashet-sim"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ChildRun run = RunChild(command, ChildOutput::kKept);
    if (run.exit_code != 0) throw std::runtime_error("flashet-sim failed: " + run.output);
  }

  std::string folder_;
  std::string chip_;
  std::string image_;
};

void RunProductionBench(benchmark::State& state, const std::string& timing) {
  const ProductionRun production(timing);
  int reports = 0;
  int probe_pauses = 0;
  production.CountFromTrace(reports, probe_pauses);
  double wall = 0;
  double cpu = 0;
  int leave_pauses = 0;
  for (auto _ : state) {
    const ChildRun run = production.Run();
    state.SetIterationTime(run.wall_seconds);
    wall += run.wall_seconds;
    cpu += run.cpu_seconds;
    leave_pauses = CountLines(run.output, "Programming mode disable.");
  }
  const double runs = static_cast<double>(state.iterations());
  const double pauses = leave_pauses * 0.2 + probe_pauses * 0.1;
  const double floor = pauses + (timing == "usb" ? reports * 0.001 : 0.0);
  state.counters["wall_s"] = wall / runs;
  state.counters["cpu_s"] = cpu / runs;
  state.counters["pauses_s"] = pauses;
  state.counters["reports"] = reports;
  state.counters["floor_s"] = floor;
  // How far the run stays above what the protocol itself demands (1.0 = no overhead at all).
  state.counters["wall_per_floor"] = wall / runs / floor;
  state.counters["cpu_per_wall"] = cpu / wall;
}

void BM_IdentifyEraseWriteVerify32K_TimingOff(benchmark::State& state) {
  RunProductionBench(state, "off");
}
void BM_IdentifyEraseWriteVerify32K_UsbTiming(benchmark::State& state) {
  RunProductionBench(state, "usb");
}

BENCHMARK(BM_IdentifyEraseWriteVerify32K_TimingOff)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifyEraseWriteVerify32K_UsbTiming)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
