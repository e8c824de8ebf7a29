// Whether the window's event pumping and progress bar cost the transfer anything:
//   BM_WindowVsCmdFlashWriteVerify  32 KB flash write + verify on a virtual ATmega328P with the
//                                   USB timing model on (1 ms per report), pressed from the
//                                   window's "Write" (offscreen) and run by FlashetCmd, pair by
//                                   pair in the same run. Reported: both wall times and their
//                                   ratio, window / FlashetCmd (goal: at most 1.05).
//   bench_gui_memory [--benchmark_...]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "gui/headless_dialogs.h"
#include "gui/main_form.h"
#include "hex/vtx_hex_file.h"

namespace {

using flashet::bench::RunChild;
using Clock = std::chrono::steady_clock;

// An empty FLASHET_STAGE_DIR counts as unset, so the build's own stage folder is used then too.
std::string StageDir() {
  const char* from_environment = std::getenv("FLASHET_STAGE_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return FLASHET_BUILD_STAGE_DIR;
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Scratch {
  std::filesystem::path folder;
  std::string chip;
  std::string firmware;
};

// Writes the image first, then creates the chip and switches its USB timing on. The caller owns
// the folder and has to remove it.
Scratch MakeScratch() {
  char name[] = "/tmp/flashet-bench-memory-XXXXXX";
  if (mkdtemp(name) == nullptr) throw std::runtime_error("no scratch folder");
  // mkdtemp has replaced the X's in name by now, so all three paths lie in the new folder.
  Scratch scratch{name, std::string(name) + "/chip", std::string(name) + "/firmware.hex"};
  flashet::TVTXHexFile image;
  uint32_t state = 1;
  for (int64_t address = 0; address < 32768; ++address) {
    // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same image on every run.
    // The first step gives 1103527590; shifted right by 16 that is 16838, whose low byte 0xC6 goes
    // to address 0.
    state = state * 1103515245U + 12345U;
    image.SetByte(static_cast<uint8_t>(state >> 16), address);
  }
  image.SaveToFile(scratch.firmware);
  const std::string sim = StageDir() + "/bin/flashet-sim";
  // The timing is set only if the create succeeded, since || stops at the first failure.
  if (RunChild({sim, "create", scratch.chip, "--device", "ATmega328P"}).exit_code != 0 ||
      RunChild({sim, "fault", scratch.chip, "--timing", "usb"}).exit_code != 0) {
    throw std::runtime_error("flashet-sim could not make the chip");
  }
  // The 1 replaces a chip already named in the environment, unlike the defaults in main, which
  // give way to the caller's values.
  setenv("FLASHET_SIM_CHIP", scratch.chip.c_str(), 1);
  return scratch;
}

void BM_WindowVsCmdFlashWriteVerify(benchmark::State& state) {
  const Scratch scratch = MakeScratch();
  flashet::gui::TForm1 window(std::make_unique<flashet::gui::HeadlessDialogs>());
  window.show();
  window.SelectDevInListByName("ATmega328P");
  // Both sides at the same clock: the restored default is 100 kHz, FlashetCmd is told index 0.
  window.findChild<QComboBox*>("CBFreq")->setCurrentIndex(0);
  window.findChild<QLineEdit*>("EdFlashFile")->setText(QString::fromStdString(scratch.firmware));
  window.findChild<QCheckBox*>("CBEraseFlashBeforeProgramming")->setChecked(true);
  window.findChild<QCheckBox*>("CBVerifyFlashAfterProgramming")->setChecked(true);
  auto* log = window.findChild<QTextEdit*>("RichEdit1");
  auto* write = window.findChild<QWidget*>("BtnWriteFlash");
  const std::string cmd = StageDir() + "/bin/FlashetCmd";

  double window_total = 0;
  double cmd_total = 0;
  for (auto _ : state) {
    // Without this, the success line of an earlier pass would satisfy the check below even if this
    // write failed.
    log->clear();
    const auto window_start = Clock::now();
    // The clock stops when the click returns, so the figure covers whatever the button's handler
    // does before returning.
    QTest::mouseClick(write, Qt::LeftButton);
    const double window_seconds = Seconds(window_start);
    if (!log->toPlainText().contains("Flash memory verification succeded.")) {
      state.SkipWithError("the window's write did not verify");
      break;
    }
    // This span includes starting the FlashetCmd process and waiting for it to end.
    const auto cmd_start = Clock::now();
    // The window's clock (index 0), erase, write, verify.
    if (RunChild({cmd, "-c", "ATmega328P", "-f", scratch.firmware, "-s", "0"}).exit_code != 0) {
      state.SkipWithError("FlashetCmd failed");
      break;
    }
    const double cmd_seconds = Seconds(cmd_start);
    // Added only once both halves have succeeded, so the two totals cover the same pairs.
    window_total += window_seconds;
    cmd_total += cmd_seconds;
    // The benchmark's own time is the window's alone; FlashetCmd shows up only in the counters.
    state.SetIterationTime(window_seconds);
  }
  state.counters["window_s"] = window_total / static_cast<double>(state.iterations());
  state.counters["cmd_s"] = cmd_total / static_cast<double>(state.iterations());
  // A ratio of sums, not a mean of ratios: totals of 42 s and 40 s give 1.05. It stays 0 when no
  // pair was completed.
  state.counters["ratio"] = cmd_total > 0 ? window_total / cmd_total : 0;
  std::filesystem::remove_all(scratch.folder);
}
BENCHMARK(BM_WindowVsCmdFlashWriteVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char* argv[]) {
  // These have to be set before QApplication is constructed, because Qt picks its platform plugin
  // there.
  setenv("FLASHET_LIBPATH", (StageDir() + "/lib/flashet-sim/").c_str(), 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("FLASHET_HEADLESS", "1", 0);
  setenv("FLASHET_SYSFS_USB_ROOT", "/nonexistent", 0);
  char registry[] = "/tmp/flashet-bench-gui-memory-XXXXXX";
  const bool scratch = mkdtemp(registry) != nullptr;
  // A registry folder given by the caller is kept; the scratch one then goes unused and is still
  // removed at the end.
  if (scratch) setenv("FLASHET_REGISTRY_DIR", registry, 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (scratch) std::filesystem::remove_all(registry);
  return 0;
}
