// One device selection in the window as the user makes it: the device made current, the fuse
// and lock panels rebuilt, the four byte edits refreshed, and the window repainted. Each
// iteration selects every device of the shipped database once; the counters give the median
// and the worst device (its name in the label). Switching devices should feel instant.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/device_database.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"

namespace flashet {
namespace {

using Clock = std::chrono::steady_clock;

void BM_SelectEveryDevice(benchmark::State& state) {
  const std::vector<std::string> devices = test::DeviceNames(test::ShippedDevicesFile());
  if (devices.empty()) {
    state.SkipWithError("devices.xml not loaded");
    return;
  }
  test::FuseTestWindow window;
  window.show();
  QApplication::processEvents();

  std::vector<double> worst_ms(devices.size(), 0.0);
  std::vector<double> all_ms;
  for (auto _ : state) {
    for (size_t i = 0; i < devices.size(); ++i) {
      const Clock::time_point start = Clock::now();
      if (!window.SelectDevice(devices[i])) state.SkipWithError("a device was not found");
      window.repaint();
      QApplication::processEvents();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      worst_ms[i] = std::max(worst_ms[i], ms);
      all_ms.push_back(ms);
    }
  }
  std::sort(all_ms.begin(), all_ms.end());
  const auto worst = std::max_element(worst_ms.begin(), worst_ms.end());
  state.counters["median_ms"] = all_ms[all_ms.size() / 2];
  state.counters["worst_ms"] = *worst;
  state.counters["devices"] = static_cast<double>(devices.size());
  state.SetLabel("worst: " + devices[static_cast<size_t>(worst - worst_ms.begin())]);
}
BENCHMARK(BM_SelectEveryDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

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
