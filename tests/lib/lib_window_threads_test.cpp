// Window calls from several threads of one host: Qt allows one thread for windows and the core's
// state is process-wide, so while a window runs every call from another thread returns its
// failure result at once, and later window calls from any thread but the first window's are
// refused. The refusals reach the routine the host installed, never a crash.
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/link.h"
#include "lib/call_gate.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/lib/library_window.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

int Count(const std::vector<std::string>& lines, const std::string& wanted) {
  int count = 0;
  for (const std::string& line : lines) count += line == wanted ? 1 : 0;
  return count;
}

TEST(LibWindowThreads, CallsFromAnotherThreadAreRefusedWhileAWindowRunsAndWindowsStayOnOneThread) {
  const VirtualChip chip("ATmega328P");
  chip.BindThisProcess();
  setenv("FLASHET_HEADLESS", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const LoadedLibrary library;
  const auto quick_write = library.Get<decltype(&QuickWriteFlash)>("QuickWriteFlash");
  const auto show_window = library.Get<decltype(&ShowProgrammerFormModal)>("ShowProgrammerFormModal");
  const auto read_signature = library.Get<decltype(&MCS_ReadSignature)>("MCS_ReadSignature");
  library.Get<decltype(&MCS_SetMessageProc)>("MCS_SetMessageProc")(HearMessage);
  HeardMessages().clear();
  const std::string firmware = Firmware("atmega328p_blink.hex");

  int32_t window_result_elsewhere = -1;
  uint8_t signature_result_elsewhere = 1;
  ShowAndClose(
      library, nullptr, nullptr, "ATmega328P",
      [&](QWidget&) {
        // The window's own thread waits here, inside its modal loop, while another thread of
        // the host tries its luck; that thread's refusals are heard one after the other.
        std::thread other([&] {
          quick_write(firmware.c_str(), 1, 1, "ATmega328P");
          window_result_elsewhere = show_window(nullptr, nullptr, nullptr);
          uint8_t b1 = 0, b2 = 0, b3 = 0;
          signature_result_elsewhere = read_signature(&b1, &b2, &b3);
        });
        other.join();
      },
      "library-window-busy");
  EXPECT_EQ(window_result_elsewhere, 0);
  EXPECT_EQ(signature_result_elsewhere, 0);
  EXPECT_EQ(Count(HeardMessages(), kProgrammerBusyMessage), 3) << testing::PrintToString(HeardMessages());
  EXPECT_EQ(chip.Flash()->GetByte(0), 0xFF) << "the refused QuickWriteFlash wrote the chip";

  // The window is closed; a window call from a new thread is still refused, since Qt's windows
  // belong to the thread that made the first one.
  HeardMessages().clear();
  library.Get<decltype(&MCS_SetMessageProc)>("MCS_SetMessageProc")(HearMessage);
  int32_t later_result = -1;
  std::thread later([&] {
    later_result = show_window(nullptr, nullptr, "ATmega328P");
    quick_write(firmware.c_str(), 1, 1, "ATmega328P");
  });
  later.join();
  EXPECT_EQ(later_result, 0);
  EXPECT_EQ(Count(HeardMessages(), lib::kWrongWindowThreadMessage), 2)
      << testing::PrintToString(HeardMessages());
  EXPECT_EQ(chip.Flash()->GetByte(0), 0xFF);

  // An operation from another thread runs once no window does.
  uint8_t b2 = 0;
  std::thread operation([&] {
    uint8_t b1 = 0, b3 = 0;
    signature_result_elsewhere = read_signature(&b1, &b2, &b3);
  });
  operation.join();
  EXPECT_EQ(signature_result_elsewhere, 1);
  EXPECT_EQ(b2, 0x95);
}

}  // namespace
}  // namespace flashet::test
