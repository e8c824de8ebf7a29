// A window left open all day on a bench: what hundreds of Write alls cost it in memory and
// open files.
//   BM_WriteAllDay  Write all (F4: fuses, 8 KB flash with erase and verification, the EEPROM
//                   with a serial number and verification, lock bits) on a virtual ATtiny85,
//                   repeated FLASHET_BENCH_WRITE_ALLS times (500 unless set) in one offscreen
//                   window. Reported: the window process's resident memory before and after
//                   (after a warm-up of 20 Write alls, so first-use caches are not counted),
//                   its growth (goal: at most 5 MB), the open file descriptors before and after
//                   (goal: unchanged), the log's line count, and seconds per Write all.
//   bench_gui_day [--benchmark_...]
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/child_process.h"
#include "bench/support/process_usage.h"
#include "gui/dialogs.h"
#include "gui/main_form.h"
#include "hex/vtx_hex_file.h"

namespace {

using flashet::bench::RunChild;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUp = 20;

std::string StageDir() {
  const char* from_environment = std::getenv("FLASHET_STAGE_DIR");
  if (from_environment != nullptr && *from_environment != '\0') return from_environment;
  return FLASHET_BUILD_STAGE_DIR;
}

// The virtual chip syncs its state to disk after every operation; on a memory file system that
// costs nothing, so what is measured is the window, not the disk.
std::string ScratchRoot() { return std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp"; }

int WriteAllCount() {
  const char* count = std::getenv("FLASHET_BENCH_WRITE_ALLS");
  return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 500;
}

// Every box counted, none shown: a Write all that failed says "Writing failed!". The first
// box's text goes to standard error.
class CountingDialogs : public flashet::gui::Dialogs {
 public:
  explicit CountingDialogs(int& boxes) : boxes_(boxes) {}
  flashet::gui::MessageAnswer ShowMessage(QWidget* /*parent*/, flashet::gui::MessageIcon /*icon*/,
                                          const QString& text,
                                          flashet::gui::MessageButtons /*buttons*/) override {
    if (boxes_++ == 0) std::fprintf(stderr, "First box: %s\n", text.toUtf8().constData());
    return flashet::gui::MessageAnswer::kOk;
  }
  std::optional<QString> ChooseFile(QWidget* /*parent*/, const flashet::gui::FileDialogRequest& /*request*/) override {
    return std::nullopt;
  }
  bool OpenUrl(const QUrl& /*url*/) override { return true; }

 private:
  int& boxes_;
};

struct Scratch {
  std::filesystem::path folder;
  std::string chip;
  std::string flash;
  std::string eeprom;
};

Scratch MakeScratch() {
  std::string name = ScratchRoot() + "/flashet-bench-day-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("no scratch folder");
  const std::string folder = name;
  Scratch scratch{folder, folder + "/chip", folder + "/flash.hex", folder + "/eeprom.hex"};
  flashet::TVTXHexFile flash;
  uint32_t state = 7;
  for (int64_t address = 0; address < 8192; ++address) {
    state = state * 1103515245U + 12345U;
    flash.SetByte(static_cast<uint8_t>(state >> 16), address);
  }
  flash.SaveToFile(scratch.flash);
  flashet::TVTXHexFile eeprom;
  for (int64_t address = 0; address < 256; ++address) eeprom.SetByte(static_cast<uint8_t>(address), address);
  eeprom.SaveToFile(scratch.eeprom);
  const std::string sim = StageDir() + "/bin/flashet-sim";
  if (RunChild({sim, "create", scratch.chip, "--device", "ATtiny85"}).exit_code != 0) {
    throw std::runtime_error("flashet-sim could not make the chip");
  }
  setenv("FLASHET_SIM_CHIP", scratch.chip.c_str(), 1);
  return scratch;
}

void BM_WriteAllDay(benchmark::State& state) {
  const Scratch scratch = MakeScratch();
  int boxes = 0;
  {
    flashet::gui::TForm1 window(std::make_unique<CountingDialogs>(boxes));
    window.show();
    window.SelectDevInListByName("ATtiny85");
    window.findChild<QComboBox*>("CBFreq")->setCurrentIndex(6);
    window.findChild<QLineEdit*>("EdFlashFile")->setText(QString::fromStdString(scratch.flash));
    window.findChild<QLineEdit*>("EdEEPROMFile")->setText(QString::fromStdString(scratch.eeprom));
    for (const char* box : {"CBEraseFlashBeforeProgramming", "CBVerifyFlashAfterProgramming", "CBVerifyEEPROM"}) {
      window.findChild<QCheckBox*>(box)->setChecked(true);
    }
    window.findChild<QCheckBox*>("CBSN")->click();
    window.findChild<QLineEdit*>("EdSNAddress")->setText("1F0");
    window.findChild<QLineEdit*>("EdSN")->setText("00000001");
    auto* write_all = window.findChild<QAction*>("ActWriteAll");
    const auto* log = window.findChild<QTextEdit*>("RichEdit1");
    const auto write_alls = [&](int count) {
      for (int i = 0; i < count; ++i) {
        write_all->trigger();
        QApplication::processEvents();
      }
    };

    write_alls(kWarmUp);
    const double rss_before = flashet::bench::ResidentBytes();
    const int files_before = flashet::bench::OpenFileCount();
    const int count = WriteAllCount();
    double seconds = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      write_alls(count);
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(seconds);
    }
    const double rss_after = flashet::bench::ResidentBytes();
    const int files_after = flashet::bench::OpenFileCount();
    // A failed Write all (a box) is counted, not hidden: its memory counts as much.
    state.counters["boxes"] = boxes;
    state.counters["write_alls"] = count;
    state.counters["rss_before_MB"] = rss_before / 1e6;
    state.counters["rss_after_MB"] = rss_after / 1e6;
    state.counters["rss_growth_MB"] = (rss_after - rss_before) / 1e6;
    state.counters["growth_KB_per_write_all"] = (rss_after - rss_before) / 1e3 / count;
    state.counters["fds_before"] = files_before;
    state.counters["fds_after"] = files_after;
    state.counters["log_lines"] = log->document()->blockCount();
    state.counters["s_per_write_all"] = seconds / count;
  }
  std::filesystem::remove_all(scratch.folder);
}
BENCHMARK(BM_WriteAllDay)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char* argv[]) {
  setenv("FLASHET_LIBPATH", (StageDir() + "/lib/flashet-sim/").c_str(), 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("FLASHET_SYSFS_USB_ROOT", "/nonexistent", 0);
  std::string registry = ScratchRoot() + "/flashet-bench-gui-day-XXXXXX";
  const bool scratch = mkdtemp(registry.data()) != nullptr;
  if (scratch) setenv("FLASHET_REGISTRY_DIR", registry.c_str(), 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (scratch) std::filesystem::remove_all(registry);
  return 0;
}
