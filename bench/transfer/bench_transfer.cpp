// Writing a full flash and reading it back through the virtual programmer (its timing model
// off), as FlashetCmd does on a production bench: the CPU time the whole run costs (user + sys
// from getrusage, the transport's own work included), and the number of reports exchanged,
// counted in the virtual programmer's trace, against the fewest the protocol allows.
//
//   bench_transfer [--benchmark_...]
// Needs the staged tree (FLASHET_STAGE_DIR, or the build's own) and the source tree's
// data/AVR/devices.xml.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/support/process_usage.h"
#include "bench/transfer/bench_chip.h"
#include "core/device_database.h"
#include "core/transfer.h"
#include "hex/vtx_hex_file.h"

namespace {

using flashet::TVTXHexFile;
using flashet::bench::BenchChip;

// The fewest reports a write with erase and a read of the whole flash need: one report per
// block and one per page write; one transaction (out and back) per block read; the extended
// address once per 128 KB bank on large devices; and each operation's frame: probe and entry
// (two transactions) and the leave (one report), plus the erase's transaction.
int64_t MinimumReports(int64_t flash_size, int64_t page_size) {
  constexpr int64_t kFrame = 2 * 2 + 1;
  constexpr int64_t kErase = 2;
  const int64_t blocks = flash_size / 32;
  const int64_t banks = flash_size > 0x20000 ? (flash_size + 0x1FFFF) / 0x20000 : 0;
  const int64_t write = kFrame + kErase + blocks + flash_size / page_size + banks;
  const int64_t read = kFrame + 2 * blocks + banks;
  return write + read;
}

void BM_WriteThenReadFlash(benchmark::State& state, const char* device) {
  BenchChip chip(device);
  if (!chip.ok()) return state.SkipWithError("cannot create the virtual chip");
  const auto flash_size = static_cast<int64_t>(flashet::GetFlashMemorySize());
  const int64_t page_size = flashet::GetFlashPageSize();
  TVTXHexFile image;
  std::mt19937 random(42);
  for (int64_t address = 0; address < flash_size; ++address) {
    // No byte is 0xFF, so no block is skipped as blank.
    image.SetByte(static_cast<uint8_t>(random() % 255), address);
  }

  // One traced run for the report count.
  chip.Trace(true);
  TVTXHexFile traced;
  if (!flashet::WriteFlashMemory(image, true) ||
      !flashet::ReadFlashMemory(traced, 0)) {
    return state.SkipWithError("the traced run failed");
  }
  const int64_t reports = chip.TracedReports();
  const int64_t minimum = MinimumReports(flash_size, page_size);
  chip.Trace(false);

  double cpu = 0;
  for (auto _ : state) {
    TVTXHexFile read;
    const double before = flashet::bench::ProcessCpuSeconds();
    const bool written =
        flashet::WriteFlashMemory(image, true);
    const bool was_read = flashet::ReadFlashMemory(read, 0);
    cpu += flashet::bench::ProcessCpuSeconds() - before;
    int64_t difference = -1;
    if (!written || !was_read || !image.CompareWith(read, difference)) {
      return state.SkipWithError("the write or the read-back failed");
    }
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_run"] = cpu * 1000.0 / iterations;
  state.counters["cpu_us_per_KB"] = cpu * 1e6 / iterations / (static_cast<double>(flash_size) / 1024.0);
  state.counters["reports"] = static_cast<double>(reports);
  state.counters["reports_minimum"] = static_cast<double>(minimum);
  if (reports != minimum) state.SkipWithError("more reports than the protocol needs");
}

BENCHMARK_CAPTURE(BM_WriteThenReadFlash, ATmega328P_32KB, "ATmega328P")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_WriteThenReadFlash, ATmega2560_256KB, "ATmega2560")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
