// An 8 KiB flash write with erase and its verification by read-back, as FlashetCmd runs it, on
// an ATtiny841 (16-byte pages) against the same image on an ATtiny85 (64-byte pages), measured
// in the same run on the virtual programmer: the reports on the wire (counted in its trace) and
// the wall time under its USB timing model (1 ms per report, the transport's wait for a lost
// reply). The goal: the ATtiny841 needs at most 2.5 times the ATtiny85's reports.
//
//   bench_small_pages [--benchmark_...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "bench/transfer/bench_chip.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"

namespace {

using flashet::TVTXHexFile;
using flashet::bench::BenchChip;

constexpr int64_t kImageSize = 8192;
constexpr double kGoal = 2.5;

struct Run {
  bool ok = false;
  int64_t reports = 0;
  double seconds = 0;
};

// Write with erase, read back the image's length, compare: once traced (reports), once timed.
Run WriteAndVerify(BenchChip& chip, const TVTXHexFile& image) {
  const auto once = [&] {
    TVTXHexFile read_back;
    int64_t difference = -1;
    return flashet::WriteFlashMemory(image, true) &&
           flashet::ReadFlashMemory(read_back, image.GetSize()) &&
           image.CompareWith(read_back, difference);
  };
  Run run;
  if (!chip.Bind() || !chip.Trace(true) || !once()) return run;
  run.reports = chip.TracedReports();
  if (!chip.Trace(false) || !chip.Timing("usb")) return run;
  const auto start = std::chrono::steady_clock::now();
  run.ok = once();
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  chip.Timing("off");
  return run;
}

void BM_ATtiny841AgainstATtiny85(benchmark::State& state) {
  TVTXHexFile image;
  std::mt19937 random(7);
  // No byte is 0xFF, so no block or page is skipped as blank.
  for (int64_t address = 0; address < kImageSize; ++address) {
    image.SetByte(static_cast<uint8_t>(random() % 255), address);
  }
  BenchChip small_pages("ATtiny841");
  BenchChip reference("ATtiny85");
  if (!small_pages.ok() || !reference.ok()) return state.SkipWithError("cannot create the chips");
  Run tiny841;
  Run tiny85;
  for (auto _ : state) {
    tiny841 = WriteAndVerify(small_pages, image);
    tiny85 = WriteAndVerify(reference, image);
    if (!tiny841.ok || !tiny85.ok) return state.SkipWithError("a write or its verification failed");
  }
  const double ratio = static_cast<double>(tiny841.reports) / static_cast<double>(tiny85.reports);
  state.counters["reports_ATtiny841"] = static_cast<double>(tiny841.reports);
  state.counters["reports_ATtiny85"] = static_cast<double>(tiny85.reports);
  state.counters["reports_ratio"] = ratio;
  state.counters["seconds_ATtiny841"] = tiny841.seconds;
  state.counters["seconds_ATtiny85"] = tiny85.seconds;
  state.counters["seconds_ratio"] = tiny841.seconds / tiny85.seconds;
  // The figures stay on the report either way; the label says whether the goal was met.
  state.SetLabel(ratio <= kGoal ? "goal met (reports at most 2.5x)"
                                : "GOAL MISSED: more than 2.5x the reports");
}

BENCHMARK(BM_ATtiny841AgainstATtiny85)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
