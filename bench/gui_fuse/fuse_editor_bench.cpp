// One device selection in the window as the user makes it: the device made current, the fuse
// and lock panels rebuilt, the four byte edits refreshed, and the window repainted. Each
// iteration selects every device of the shipped database once; the counters give the median
// and the worst device (its name in the label), in processor and in wall-clock time. Switching
// devices should feel instant: well under 50 ms for the worst device.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "core/device_database.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"

namespace flashet {
namespace {

using Clock = std::chrono::steady_clock;

// This thread's processor time: the machine may be shared, and the wall clock then also counts
// the time other processes held the processor.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// state.range(0): 1 repaints the window and handles its events after each selection, as the
// user sees it; 0 times the selection (rebuild and refresh) alone.
void BM_SelectEveryDevice(benchmark::State& state) {
  const bool repaint = state.range(0) != 0;
  const std::vector<std::string> devices = test::DeviceNames(test::ShippedDevicesFile());
  if (devices.empty()) {
    state.SkipWithError("devices.xml not loaded");
    return;
  }
  test::FuseTestWindow window;
  window.show();
  QApplication::processEvents();

  std::vector<double> worst_wall(devices.size(), 0.0);
  std::vector<double> worst_cpu(devices.size(), 0.0);
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;
  for (auto _ : state) {
    for (size_t i = 0; i < devices.size(); ++i) {
      const Clock::time_point start = Clock::now();
      const double cpu_start = ThreadCpuMs();
      if (!window.SelectDevice(devices[i])) state.SkipWithError("a device was not found");
      if (repaint) {
        window.repaint();
        QApplication::processEvents();
      }
      const double cpu = ThreadCpuMs() - cpu_start;
      const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      worst_wall[i] = std::max(worst_wall[i], wall);
      worst_cpu[i] = std::max(worst_cpu[i], cpu);
      wall_ms.push_back(wall);
      cpu_ms.push_back(cpu);
    }
  }
  const auto worst = std::max_element(worst_cpu.begin(), worst_cpu.end());
  state.counters["median_cpu_ms"] = Median(cpu_ms);
  state.counters["worst_cpu_ms"] = *worst;
  state.counters["median_wall_ms"] = Median(wall_ms);
  state.counters["worst_wall_ms"] = *std::max_element(worst_wall.begin(), worst_wall.end());
  state.SetLabel("worst: " + devices[static_cast<size_t>(worst - worst_cpu.begin())]);
}
BENCHMARK(BM_SelectEveryDevice)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace flashet

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
