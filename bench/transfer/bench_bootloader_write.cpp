// A bootloader's cost on the wire: 512 bytes written with erase and verification at the end
// of an ATmega328P's flash (0x7E00) against the same 512 bytes at its start, and a 512-byte
// image with a serial number placed at 0x7FF0, all through the memory jobs every front end
// runs. The figures are the reports the virtual programmer saw (its trace), deterministic on
// any machine; the goal is the end at most 1.3 times the start.
//
//   bench_bootloader_write [--benchmark_...]
// Needs the staged tree (FLASHET_STAGE_DIR, or the build's own) and the source tree's
// data/AVR/devices.xml.
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/transfer/bench_chip.h"
#include "core/memory_jobs.h"
#include "hex/vtx_hex_file.h"

namespace {

using flashet::MemoryJob;
using flashet::SerialPlacement;
using flashet::TVTXHexFile;
using flashet::bench::BenchChip;

constexpr int64_t kLength = 512;
constexpr double kGoal = 1.3;

// Reports of one erase + write + verification of kLength varied bytes at `address`, with a
// serial number when one is given.
std::optional<int64_t> TracedWrite(BenchChip& chip, uint32_t address,
                                   std::optional<SerialPlacement> serial) {
  TVTXHexFile image;
  for (int64_t i = 0; i < kLength; ++i) image.SetByte(static_cast<uint8_t>(i * 7 + 1), address + i);
  MemoryJob job;
  job.erase_first = true;
  job.verify = true;
  job.serial = serial;
  if (serial) flashet::PlaceSerialNumber(job, image);
  chip.Trace(true);
  const bool written = flashet::WriteMemoryImage(job, image);
  const int64_t reports = chip.TracedReports();
  chip.Trace(false);
  if (!written) return std::nullopt;
  return reports;
}

void BM_BootloaderAgainstStart(benchmark::State& state) {
  BenchChip chip("ATmega328P");
  if (!chip.ok()) return state.SkipWithError("cannot create the virtual chip");
  std::optional<int64_t> start, end, serial;
  for (auto _ : state) {
    start = TracedWrite(chip, 0x0000, std::nullopt);
    end = TracedWrite(chip, 0x7E00, std::nullopt);
    serial = TracedWrite(chip, 0x0000, SerialPlacement{0x7FF0, 0x12345678, 4, 0x8000});
  }
  if (!start || !end || !serial) return state.SkipWithError("a write or its verification failed");
  const double ratio = static_cast<double>(*end) / static_cast<double>(*start);
  state.counters["reports_at_0x0000"] = static_cast<double>(*start);
  state.counters["reports_at_0x7E00"] = static_cast<double>(*end);
  state.counters["reports_with_serial_at_0x7FF0"] = static_cast<double>(*serial);
  state.counters["ratio_end_to_start"] = ratio;
  state.counters["ratio_goal"] = kGoal;
  if (ratio > kGoal) state.SkipWithError("the end of flash costs more than 1.3x its start");
}

BENCHMARK(BM_BootloaderAgainstStart)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
