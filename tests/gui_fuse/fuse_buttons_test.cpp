// The Write / Verify / Read buttons of the fuse and lock bars against a virtual chip, pressed
// with the mouse: what reaches the chip, what comes back into the controls, the log lines and
// boxes of a verification, and the busy state (fuse bar only).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/device_database.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"

namespace flashet::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Drives the write, verify and read buttons of a fuse editor window by mouse click against a
// virtual chip, and checks the chip, the edit fields, the log and the message boxes. Each test
// calls Open first, then Press for every click; Press empties the records, so the checks after it
// concern that click alone. The message handler that Open installs samples the window's busy flag
// at each log message, which ties the log to the busy state. Tests also change the chip directly
// between clicks, so that chip and controls disagree.
class FuseButtonsTest : public VirtualChipTest {
 protected:
  // Has to run before window() or Press, since both dereference window_, which is null until this
  // creates it. The window is shown and active before a test sends it input.
  void Open(const std::string& device) {
    UseDevice(device);
    window_ = std::make_unique<FuseTestWindow>();
    ASSERT_TRUE(window_->SelectDevice(device));
    window_->show();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // Every core line must arrive while the buttons are in the state the operation wants.
    log_.OnMessage(
        [this](const LoggedMessage&) { busy_during_messages_.push_back(window_->busy); });
  }

  // Clears the log, busy samples, busy changes and boxes, but not slow_clock_calls, which keeps
  // counting across presses. Callers check results straight after the click, so they rely on the
  // operation finishing inside it.
  void Press(const char* button) {
    log_.clear();
    busy_during_messages_.clear();
    window_->busy_changes.clear();
    window_->boxes().messages.clear();
    QTest::mouseClick(&window_->button(button), Qt::LeftButton);
  }

  // Keeps the order of logging, which lets the tests list the expected lines with ElementsAre.
  std::vector<LoggedMessage> ErrorLines() const {
    std::vector<LoggedMessage> lines;
    for (const LoggedMessage& m : Messages()) {
      if (m.kind == kMessageError) lines.push_back(m);
    }
    return lines;
  }

  FuseTestWindow& window() { return *window_; }

  std::unique_ptr<FuseTestWindow> window_;
  // One sample of the busy flag per log message since the last Press.
  std::vector<bool> busy_during_messages_;
};

TEST_F(FuseButtonsTest, WrittenFusesReadBackIntoTheControls) {
  Open("ATmega328P");
  window().TypeInto(kLowRow, "0xE2");
  window().TypeInto(kHighRow, "0xD1");
  window().TypeInto(kExtendedRow, "0xFD");
  Press("AdvGlowButton1");
  // The first five characters cover the low and high bytes only; the extended byte is checked by
  // its log line and by the later read.
  EXPECT_EQ(chip().Show("fuses").substr(0, 5), "E2 D1");
  EXPECT_THAT(Texts(), Contains("Writing fuse byte (extended): 0xFD."));
  EXPECT_THAT(window().busy_changes, ElementsAre(true, false));
  EXPECT_THAT(busy_during_messages_, Not(Contains(false))) << "the buttons are off while it runs";
  EXPECT_TRUE(window().button("AdvGlowButton1").isEnabled());

  // Resetting the controls to 0x62 proves that the 0xE2 seen after the read came from the chip and
  // was not left over from typing.
  ASSERT_TRUE(window().SelectDevice("ATmega328P"));  // back to the factory values
  ASSERT_EQ(window().edit(kLowRow).text(), "0x62");
  Press("AdvGlowButton3");
  EXPECT_EQ(window().edit(kLowRow).text(), "0xE2");
  EXPECT_EQ(window().edit(kHighRow).text(), "0xD1");
  EXPECT_EQ(window().edit(kExtendedRow).text(), "0xFD");
  EXPECT_THAT(Texts(), Contains("Fuse byte (high) read: 0xD1."));
  EXPECT_THAT(window().boxes().MessageTexts(), IsEmpty());
  EXPECT_THAT(window().busy_changes, ElementsAre(true, false));
  // The count spans the write and the read, as Press does not reset it.
  EXPECT_GE(window().slow_clock_calls, 2);
  EXPECT_THAT(Texts(), Contains("Setting SPI frequency to 1kHz."));
}

TEST_F(FuseButtonsTest, VerifyLogsOneRedLinePerDifferingByteThenShowsTheBox) {
  Open("ATmega328P");
  // The controls hold 62 D9 FF, so the low byte matches and logs nothing, while D8 and FC each
  // give one line.
  chip().Sim("set", {"--fuses", "62", "D8", "FC"});
  Press("AdvGlowButton2");
  EXPECT_THAT(
      ErrorLines(),
      ElementsAre(
          LoggedMessage{"Fuse bits (high) do not match. Expected 0xD9, read 0xD8.", 1, 1},
          LoggedMessage{"Fuse bits (extended) do not match. Expected 0xFF, read 0xFC.", 1, 1}));
  EXPECT_THAT(Texts(), Not(Contains("Fuse bits verified.")));
  EXPECT_THAT(window().boxes().MessageTexts(), ElementsAre("Fuse bits do not match!"));
  EXPECT_EQ(window().edit(kHighRow).text(), "0xD9") << "the controls stay as they were";
  EXPECT_THAT(window().busy_changes, ElementsAre(true, false));

  // The chip now equals the untouched controls, so the same button must succeed with no error and
  // no box.
  chip().Sim("set", {"--fuses", "62", "D9", "FF"});
  Press("AdvGlowButton2");
  EXPECT_THAT(ErrorLines(), IsEmpty());
  EXPECT_THAT(Messages(), Contains(LoggedMessage{"Fuse bits verified.", 2, 1}));
  EXPECT_THAT(window().boxes().MessageTexts(), IsEmpty());
}

TEST_F(FuseButtonsTest, ATwoByteDeviceWritesReadsAndComparesLowAndHighOnly) {
  Open("ATtiny13");
  // Only the low byte is typed; the high byte keeps its 0xFF, hence "7A FF" on the chip.
  window().TypeInto(kLowRow, "0x7A");
  Press("AdvGlowButton1");
  EXPECT_EQ(chip().Show("fuses"), "7A FF");
  EXPECT_THAT(Texts(), Not(Contains(::testing::HasSubstr("(extended)"))));

  chip().Sim("set", {"--fuses", "6A", "FB"});
  Press("AdvGlowButton2");
  EXPECT_THAT(
      ErrorLines(),
      ElementsAre(LoggedMessage{"Fuse bits (low) do not match. Expected 0x7A, read 0x6A.", 1, 1},
                  LoggedMessage{"Fuse bits (high) do not match. Expected 0xFF, read 0xFB.", 1, 1}));
  Press("AdvGlowButton3");
  EXPECT_EQ(window().edit(kLowRow).text(), "0x6A");
  EXPECT_EQ(window().edit(kHighRow).text(), "0xFB");
  // The read leaves the extended row alone: it stays disabled at 0xFF.
  EXPECT_EQ(window().edit(kExtendedRow).text(), "0xFF");
  EXPECT_FALSE(window().edit(kExtendedRow).isEnabled());
}

TEST_F(FuseButtonsTest, WithoutAProgrammerTheButtonsStopAfterTheClockAndLeaveTheControls) {
  Open("ATmega328P");
  chip().Fault("--no-programmer");
  // Covers the three fuse buttons and the three lock buttons; each must log exactly one error,
  // open no box and end enabled.
  for (const char* button : {"AdvGlowButton1", "AdvGlowButton2", "AdvGlowButton3", "AdvGlowButton9",
                             "AdvGlowButton10", "AdvGlowButton11"}) {
    SCOPED_TRACE(button);
    Press(button);
    EXPECT_THAT(ErrorLines(), ElementsAre(LoggedMessage{"Programmer not found!", 1, 1}));
    EXPECT_THAT(window().boxes().MessageTexts(), IsEmpty());
    EXPECT_EQ(window().edit(kLowRow).text(), "0x62");
    EXPECT_TRUE(window().button(button).isEnabled());
  }
}

TEST_F(FuseButtonsTest, LockBitsWriteVerifyAndReadWithoutTheBusyState) {
  Open("ATmega328P");
  window().TypeInto(kLockRow, "0xFE");
  Press("AdvGlowButton9");
  EXPECT_EQ(chip().Show("lock"), "FE");
  EXPECT_THAT(Texts(), Contains("Lock bits written."));
  EXPECT_THAT(window().busy_changes, IsEmpty());

  Press("AdvGlowButton10");
  EXPECT_THAT(Messages(), Contains(LoggedMessage{"Lock bits verified.", 2, 1}));
  EXPECT_THAT(window().boxes().MessageTexts(), IsEmpty());

  // Changes the chip behind the window: the control still holds 0xFE, so the verification differs
  // in bit 1.
  chip().Sim("set", {"--lock", "FC"});
  Press("AdvGlowButton10");
  EXPECT_THAT(ErrorLines(), ElementsAre(LoggedMessage{
                                "Lock bits do not match. Expected 0xFE, read 0xFC.", 1, 1}));
  EXPECT_THAT(window().boxes().MessageTexts(), ElementsAre("Lock bits do not match!"));
  EXPECT_EQ(window().edit(kLockRow).text(), "0xFE");
  EXPECT_THAT(window().busy_changes, IsEmpty());

  // Only the read moves the chip's 0xFC into the control; the failed verification before it left
  // 0xFE there.
  Press("AdvGlowButton11");
  EXPECT_EQ(window().edit(kLockRow).text(), "0xFC");
  EXPECT_THAT(window().busy_changes, IsEmpty());
  EXPECT_THAT(window().boxes().MessageTexts(), IsEmpty());
}

}  // namespace
}  // namespace flashet::test
