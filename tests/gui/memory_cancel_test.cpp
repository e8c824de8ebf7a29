// Cancelling a long transfer from its progress window, by "Cancel" and by Esc, with the virtual
// programmer's USB timing on so the transfer takes as long as on a real programmer: the core
// stops at its next check, no verification follows, the chip keeps what was written so far and
// the window comes back. Inside Write all the cancel ends the run with "Writing failed!".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "core/link.h"
#include "gui/glow_button.h"
#include "gui/progress_form.h"
#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

enum class CancelBy { kButton, kEscape };

struct CancelCase {
  std::string name;
  CancelBy by;
};

class MemoryCancelTest : public MemoryWindowTest, public ::testing::WithParamInterface<CancelCase> {
 protected:
  void SetUp() override {
    MemoryWindowTest::SetUp();
    chip_.Fault("--timing", "usb");
  }

  // Presses cancel (as the case says) once the progress window has shown for a while. Polled,
  // not timed from the click: a slow machine (or the sanitizers) may take long to show it.
  void CancelDuringTheTransfer(CancelBy by) {
    poll_.setInterval(50);
    QObject::connect(&poll_, &QTimer::timeout, [this, by] {
      gui::TProgressForm* form = ShownProgressForm();
      if (form == nullptr || ++ticks_shown_ < 5) return;
      poll_.stop();
      cancel_seen_ = true;
      if (by == CancelBy::kButton) {
        QTest::mouseClick(form->findChild<gui::GlowButton*>("AdvGlowButton1"), Qt::LeftButton);
      } else {
        QTest::keyClick(form, Qt::Key_Escape);
      }
    });
    poll_.start();
  }

  // The length of the file's leading part the chip holds; everything after it must be blank.
  int64_t WrittenPrefix(const TVTXHexFile& file) {
    const auto flash = chip_.Flash();
    int64_t prefix = 0;
    while (prefix < file.GetSize() && flash->GetByte(prefix) == file.GetByte(prefix)) ++prefix;
    for (int64_t address = prefix; address < 32768; ++address) {
      if (flash->GetByte(address) != 0xFF) {
        ADD_FAILURE() << "byte " << address << " after the written part is not blank";
        break;
      }
    }
    return prefix;
  }

  QTimer poll_;
  int ticks_shown_ = 0;
  bool cancel_seen_ = false;
};

TEST_P(MemoryCancelTest, AFlashWriteStopsKeepsItsPrefixSkipsTheVerificationAndGivesTheWindowBack) {
  const auto file = PatternImage(32768);
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*file, "full.hex")));
  SetChecked("CBEraseFlashBeforeProgramming", false);
  SetChecked("CBVerifyFlashAfterProgramming", true);
  ProgressWatcher watcher(window());
  CancelDuringTheTransfer(GetParam().by);
  Click("BtnWriteFlash");
  ASSERT_TRUE(cancel_seen_) << "the write ended before cancel could be pressed";

  EXPECT_EQ(LoggedColour("Operation cancelled by user!"), QColor(Qt::red));
  EXPECT_THAT(watcher.Texts(), ElementsAre("Writing flash..."));
  EXPECT_EQ(chip_.CountRequests(CMD_READ_FLASH), 0) << "a verification ran after the cancel";
  const int64_t prefix = WrittenPrefix(*file);
  EXPECT_GT(prefix, 0);
  EXPECT_LT(prefix, 32768);
  EXPECT_EQ(prefix % 128, 0) << "a page was written only in part";
  ExpectWindowBackInUse();
}

TEST_P(MemoryCancelTest, InsideWriteAllEndsWithWritingFailedAndLeavesEEPROMAndLockBitsAlone) {
  const auto file = PatternImage(32768);
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*file, "full.hex")));
  TypeInto("EdEEPROMFile", QString::fromStdString(SaveImage(*PatternImage(64, 3), "eeprom.hex")));
  TypeInto("EditLB", "0xFC");
  QTest::keyClick(Find<QWidget>("EditLB"), Qt::Key_Tab);
  CancelDuringTheTransfer(GetParam().by);
  chip_.StartTrace();
  PressKey(Qt::Key_F4);
  ASSERT_TRUE(cancel_seen_);

  EXPECT_TRUE(Logged("Operation cancelled by user!"));
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("Writing failed!"));
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_EEPROM), 0);
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_LOCK), 0);
  EXPECT_EQ(chip_.Show("lock"), "FF");
  ExpectWindowBackInUse();
}

INSTANTIATE_TEST_SUITE_P(Ways, MemoryCancelTest,
                         ::testing::Values(CancelCase{"CancelButton", CancelBy::kButton},
                                           CancelCase{"EscKey", CancelBy::kEscape}),
                         NameOfCase());

}  // namespace
}  // namespace flashet::test
