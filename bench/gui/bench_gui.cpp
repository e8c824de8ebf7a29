// How fast the window is there for the user:
//   BM_StartUpToShownWindow  wall time from spawning the program to its window being shown and
//                            filled (device list, caption), offscreen platform, shipped database;
//   BM_DeviceSelection       one selection in LvDevices (the core's lookup and the selection
//                            handler), measured for every device; the median is reported.
//   bench_gui [--benchmark_...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "gui/dialogs.h"
#include "gui/headless_dialogs.h"
#include "gui/main_form.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string StageDir() {
  const char* from_environment = std::getenv("FLASHET_STAGE_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return FLASHET_BUILD_STAGE_DIR;
}

void BM_StartUpToShownWindow(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(flashet::bench::SecondsUntilOutput({FLASHET_BENCH_CHILD}, "shown"));
  }
}
BENCHMARK(BM_StartUpToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_DeviceSelection(benchmark::State& state) {
  flashet::gui::TForm1 window(std::make_unique<flashet::gui::HeadlessDialogs>());
  auto* devices = window.findChild<QListWidget*>("LvDevices");
  std::vector<double> selections;
  for (auto _ : state) {
    selections.clear();
    for (int row = 0; row < devices->count(); ++row) {
      const int target = (row + 1) % devices->count();  // always a change of selection
      const auto start = Clock::now();
      devices->setCurrentRow(target);
      selections.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(selections.begin(), selections.end());
    state.SetIterationTime(selections[selections.size() / 2]);
  }
  state.counters["devices"] = static_cast<double>(devices->count());
  state.counters["slowest_us"] = selections.back() * 1e6;
}
BENCHMARK(BM_DeviceSelection)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

int main(int argc, char* argv[]) {
  // The shipped database, the offscreen platform, no dialog waiting for a person.
  setenv("FLASHET_LIBPATH", (StageDir() + "/lib/flashet-sim/").c_str(), 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("FLASHET_HEADLESS", "1", 0);
  setenv("FLASHET_SYSFS_USB_ROOT", "/nonexistent", 0);
  // Settings go to a scratch folder, never the user's own.
  char registry[] = "/tmp/flashet-bench-gui-XXXXXX";
  const bool scratch = mkdtemp(registry) != nullptr;
  if (scratch) setenv("FLASHET_REGISTRY_DIR", registry, 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (scratch) std::filesystem::remove_all(registry);
  return 0;
}
