// Finding a device in the shipped devices.xml the way a program starts: each measurement is a
// fresh process (this program run again as a child), so page faults and the first touch of
// every page count, as they do for FlashetCmd. The child times its own load + search and
// counts its page faults meanwhile; the parent takes the median of many children.
//   - Indexed: the staged devices.xml with its index, by name and by the last signature.
//   - Whole: the same bytes without an index, parsed as a whole (the path of any other file).
//   - Empty: a child that does nothing, the cost of a process start alone.
// Warm searches in a loaded database show the cost of the linear scans on their own.
//   database_bench [--benchmark_...]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "core/device_database.h"
#include "core/integer_text.h"
#include "tests/support/stage.h"

namespace flashet {
namespace {

constexpr const char* kChildFlag = "--cold-child";

std::string IndexedPath() { return test::RealLibPath() + "AVR/devices.xml"; }

// --- The child: one cold load and search, reported as "microseconds faults" on stdout ------

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

int ColdChild(const std::string& mode, const std::string& path) {
  const long faults_before = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  bool found = true;
  if (mode == "name") {
    found = LoadDeviceFile(path) && FindDeviceByName("ATmega328P") && GetFlashMemorySize() > 0;
  } else if (mode == "signature") {
    // The last device of the file: the longest search.
    found = LoadDeviceFile(path) && FindDeviceBySignature(0x1E, 0x92, 0x0D);
  }
  const double micros =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.1f %ld\n", micros, MinorFaults() - faults_before);
  return found ? 0 : 1;
}

// --- The parent -------------------------------------------------------------------------

struct ChildFigures {
  double micros = 0;
  double faults = 0;
  double process_cpu_ms = 0;  // the child's whole user + sys time
};

ChildFigures MeasureColdChild(const std::string& mode, const std::string& path) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const bench::ChildRun run = bench::RunChild({self, kChildFlag, mode, path}, bench::ChildOutput::kKept);
  ChildFigures figures;
  if (run.exit_code != 0 ||
      std::sscanf(run.output.c_str(), "%lf %lf", &figures.micros, &figures.faults) != 2) {
    throw std::runtime_error("the child failed for " + path + ": " + run.output);
  }
  figures.process_cpu_ms = run.cpu_seconds * 1e3;
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void ColdBench(benchmark::State& state, const std::string& mode, const std::string& path) {
  std::vector<double> micros, faults, cpu;
  for (auto _ : state) {
    const ChildFigures figures = MeasureColdChild(mode, path);
    state.SetIterationTime(figures.micros / 1e6);
    micros.push_back(figures.micros);
    faults.push_back(figures.faults);
    cpu.push_back(figures.process_cpu_ms);
  }
  state.counters["median_ms"] = Median(micros) / 1e3;
  state.counters["page_faults"] = Median(faults);
  state.counters["process_cpu_ms"] = Median(cpu);
}

// devices.xml without its index beside it, in a folder of its own for the life of the program.
std::string WholeFilePath() {
  static const std::string path = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("flashet-bench-db-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(IndexedPath(), folder / "devices.xml",
                               std::filesystem::copy_options::overwrite_existing);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(WholeFilePath()).parent_path(), ignored);
    });
    return (folder / "devices.xml").string();
  }();
  return path;
}

void BM_ColdProcessStartOnly(benchmark::State& state) { ColdBench(state, "none", IndexedPath()); }
void BM_ColdFindByName_Indexed(benchmark::State& state) { ColdBench(state, "name", IndexedPath()); }
void BM_ColdFindLastSignature_Indexed(benchmark::State& state) {
  ColdBench(state, "signature", IndexedPath());
}
void BM_ColdFindByName_WholeFile(benchmark::State& state) {
  ColdBench(state, "name", WholeFilePath());
}

BENCHMARK(BM_ColdProcessStartOnly)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdFindByName_Indexed)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdFindLastSignature_Indexed)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdFindByName_WholeFile)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// --- Warm searches ------------------------------------------------------------------------

struct LastDevice {
  std::string name;
  uint8_t signature[3];
};

LastDevice FindLastDevice(DeviceDatabase& database) {
  LastDevice last{};
  for (bool found = database.SelectFirstDevice(); found; found = database.SelectNextDevice()) {
    last.name = database.DeviceName();
    const XmlElement signature = database.CurrentDevice().Child("SIGNATURE");
    last.signature[0] = static_cast<uint8_t>(ParseIntegerText(signature.Child("BYTE1").Text()));
    last.signature[1] = static_cast<uint8_t>(ParseIntegerText(signature.Child("BYTE2").Text()));
    last.signature[2] = static_cast<uint8_t>(ParseIntegerText(signature.Child("BYTE3").Text()));
  }
  return last;
}

void WarmSearches(benchmark::State& state, const std::string& path, bool by_name) {
  DeviceDatabase database;
  if (!database.LoadDeviceFile(path)) state.SkipWithError("devices.xml not loaded");
  const LastDevice last = FindLastDevice(database);
  for (auto _ : state) {
    const bool found = by_name ? database.FindDeviceByName(last.name)
                               : database.FindDeviceBySignature(last.signature[0],
                                                                last.signature[1],
                                                                last.signature[2]);
    if (!found) state.SkipWithError("last device not found");
  }
}

void BM_WarmFindLastDeviceByName_Indexed(benchmark::State& state) {
  WarmSearches(state, IndexedPath(), true);
}
void BM_WarmFindLastDeviceByName_WholeFile(benchmark::State& state) {
  WarmSearches(state, WholeFilePath(), true);
}
void BM_WarmFindLastDeviceBySignature_WholeFile(benchmark::State& state) {
  WarmSearches(state, WholeFilePath(), false);
}
BENCHMARK(BM_WarmFindLastDeviceByName_Indexed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmFindLastDeviceByName_WholeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarmFindLastDeviceBySignature_WholeFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace flashet

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], flashet::kChildFlag) == 0) {
    return flashet::ColdChild(argv[2], argv[3]);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
