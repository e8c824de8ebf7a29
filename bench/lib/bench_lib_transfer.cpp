// FlashetLib.so against FlashetCmd on the same work: a full 32 KiB image written to a virtual
// ATmega328P and the flash read back, timing model off, so that CPU time is what is compared.
//   - library: MCS_WriteFlash + MCS_ReadFlash in this process (dlopen'ed as a caller does);
//     CPU time of this process around the two calls, the virtual programmer included.
//   - FlashetCmd: "-c ATmega328P -u -f image" (write, then verification by read-back) as a
//     child process; its own CPU time (wait4), start-up included.
// The counter lib_per_cmd_cpu is the ratio: about 1 or below means the library adds nothing.
//
//   bench_lib_transfer [--benchmark_...]
// Needs the staged tree (FLASHET_STAGE_DIR, or the build's own).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/process_usage.h"
#include "hex/vtx_hex_file.h"
#include "lib/FlashetLib.h"
#include "tests/support/stage.h"

namespace {

using flashet::test::StageDir;

// The child's CPU seconds (user + sys); throws when it does not end with code 0.
double SpawnCpuSeconds(const std::vector<std::string>& command) {
  const flashet::bench::ChildRun run =
      flashet::bench::RunChild(command, flashet::bench::ChildOutput::kKept);
  if (run.exit_code != 0) throw std::runtime_error(command.front() + " failed:\n" + run.output);
  return run.cpu_seconds;
}

template <typename Function>
Function Export(void* handle, const char* name) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  return reinterpret_cast<Function>(symbol);
}

// A virtual ATmega328P, a random full 32 KiB image, and the library loaded from the sim tree.
class Bench {
 public:
  Bench() {
    char pattern[] = "/tmp/flashet-bench-lib-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    chip_ = folder_ + "/chip";
    image_ = folder_ + "/image.hex";
    setenv("FLASHET_LIBPATH", (StageDir() + "/lib/flashet-sim/").c_str(), 1);
    setenv("FLASHET_SIM_CHIP", chip_.c_str(), 1);
    setenv("FLASHET_REGISTRY_DIR", (folder_ + "/registry").c_str(), 1);
    flashet::TVTXHexFile image;
    std::mt19937 random(328);
    for (int64_t address = 0; address < 0x8000; ++address) {
      image.SetByte(static_cast<uint8_t>(random() & 0xFF), address);
    }
    image.SaveToFile(image_);
    const std::string sim = StageDir() + "/bin/flashet-sim";
    SpawnCpuSeconds({sim, "create", chip_, "--device", "ATmega328P"});
    SpawnCpuSeconds({sim, "fault", chip_, "--timing", "off"});

    handle_ = dlopen((StageDir() + "/lib/flashet-sim/FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    write_flash_ = Export<decltype(&MCS_WriteFlash)>(handle_, "MCS_WriteFlash");
    read_flash_ = Export<decltype(&MCS_ReadFlash)>(handle_, "MCS_ReadFlash");
    if (Export<decltype(&MCS_OpenMCLibrary)>(handle_, "MCS_OpenMCLibrary")() != 1 ||
        Export<decltype(&MCS_FindDeviceByName)>(handle_, "MCS_FindDeviceByName")("ATmega328P") != 1) {
      throw std::runtime_error("the library found no ATmega328P");
    }
  }
  ~Bench() {
    dlclose(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  double LibraryCpuSeconds() const {
    const double start = flashet::bench::ProcessCpuSeconds();
    if (write_flash_(image_.c_str(), nullptr) != 1) throw std::runtime_error("MCS_WriteFlash failed");
    if (read_flash_((folder_ + "/read.hex").c_str(), nullptr) != 1) {
      throw std::runtime_error("MCS_ReadFlash failed");
    }
    return flashet::bench::ProcessCpuSeconds() - start;
  }

  double CmdCpuSeconds() const {
    return SpawnCpuSeconds({StageDir() + "/bin/FlashetCmd", "-c", "ATmega328P", "-u", "-f", image_});
  }

 private:
  std::string folder_;
  std::string chip_;
  std::string image_;
  void* handle_ = nullptr;
  decltype(&MCS_WriteFlash) write_flash_ = nullptr;
  decltype(&MCS_ReadFlash) read_flash_ = nullptr;
};

void BM_WriteAndReadBack32K_LibraryVsCmd(benchmark::State& state) {
  const Bench bench;
  double library = 0;
  double cmd = 0;
  for (auto _ : state) {
    library += bench.LibraryCpuSeconds();
    cmd += bench.CmdCpuSeconds();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["lib_cpu_s"] = library / runs;
  state.counters["cmd_cpu_s"] = cmd / runs;
  state.counters["lib_per_cmd_cpu"] = library / cmd;
}

BENCHMARK(BM_WriteAndReadBack32K_LibraryVsCmd)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
