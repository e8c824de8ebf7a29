// In-process costs of the image: comparing two full images, loading and saving a full file,
// and what one image and one load allocate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/hex/counting_allocator.h"
#include "hex/vtx_hex_file.h"

namespace {

using flashet::TVTXHexFile;

void FillRandom(TVTXHexFile& image, int64_t size, uint32_t seed) {
  std::mt19937 random(seed);
  for (int64_t address = 0; address < size; ++address) {
    image.SetByte(static_cast<uint8_t>(random()), address);
  }
}

// A private temporary folder for the files the benchmarks read and write.
std::string ScratchFile(const std::string& name) {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("flashet-bench-hex-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return (folder / name).string();
}

void BM_CompareFullImages(benchmark::State& state) {
  TVTXHexFile a;
  TVTXHexFile b;
  FillRandom(a, TVTXHexFile::ImageCapacity, 1);
  FillRandom(b, TVTXHexFile::ImageCapacity, 1);
  for (auto _ : state) {
    int64_t address = -1;
    benchmark::DoNotOptimize(a.CompareWith(b, address));
    benchmark::DoNotOptimize(address);
  }
  state.SetBytesProcessed(state.iterations() * TVTXHexFile::ImageCapacity);
}
BENCHMARK(BM_CompareFullImages);

// The same comparison done the plain way, byte by byte through GetByte, for scale.
void BM_CompareFullImagesByteByByte(benchmark::State& state) {
  TVTXHexFile a;
  TVTXHexFile b;
  FillRandom(a, TVTXHexFile::ImageCapacity, 1);
  FillRandom(b, TVTXHexFile::ImageCapacity, 1);
  for (auto _ : state) {
    int64_t differing = -1;
    for (int64_t address = 0; address < TVTXHexFile::ImageCapacity; ++address) {
      if (a.GetByte(address) != b.GetByte(address)) {
        differing = address;
        break;
      }
    }
    benchmark::DoNotOptimize(differing);
  }
  state.SetBytesProcessed(state.iterations() * TVTXHexFile::ImageCapacity);
}
BENCHMARK(BM_CompareFullImagesByteByByte);

// Load of a file holding `range(0)` bytes; the allocation counters show that the cost of a
// load does not grow with the bytes it stores.
void BM_LoadFile(benchmark::State& state) {
  const int64_t size = state.range(0);
  const std::string path = ScratchFile("load-" + std::to_string(size) + ".hex");
  {
    TVTXHexFile source;
    FillRandom(source, size, 2);
    source.SaveToFile(path);
  }
  TVTXHexFile image;
  const auto before = flashet::bench::AllocationsSoFar();
  for (auto _ : state) {
    image.LoadFromFile(path);
    benchmark::DoNotOptimize(image.GetSize());
  }
  const auto after = flashet::bench::AllocationsSoFar();
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs_per_load"] =
      static_cast<double>(after.allocations - before.allocations) / iterations;
  state.counters["alloc_bytes_per_load"] = static_cast<double>(after.bytes - before.bytes) / iterations;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_LoadFile)->Arg(16)->Arg(TVTXHexFile::ImageCapacity);

void BM_SaveFullImage(benchmark::State& state) {
  TVTXHexFile image;
  FillRandom(image, TVTXHexFile::ImageCapacity, 3);
  const std::string path = ScratchFile("save.hex");
  for (auto _ : state) image.SaveToFile(path);
}
BENCHMARK(BM_SaveFullImage);

// What one image costs: its buffer, allocated once, and nothing per byte stored.
void BM_CreateImageAndStoreEveryByte(benchmark::State& state) {
  int64_t allocations = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const auto before = flashet::bench::AllocationsSoFar();
    TVTXHexFile image;
    FillRandom(image, TVTXHexFile::ImageCapacity, 4);
    const auto after = flashet::bench::AllocationsSoFar();
    allocations += after.allocations - before.allocations;
    bytes += after.bytes - before.bytes;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["allocs_per_image"] = static_cast<double>(allocations) / iterations;
  state.counters["alloc_bytes_per_image"] = static_cast<double>(bytes) / iterations;
}
BENCHMARK(BM_CreateImageAndStoreEveryByte);

}  // namespace

BENCHMARK_MAIN();
