// The window never loses a chip's data or hides a result: a close request during an operation
// is refused until it ends; a serial number written without an EEPROM file changes only its own
// bytes; a read-back that fails during a verification is shown in the error box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "core/device_database.h"
#include "core/link.h"
#include "gui/progress_form.h"
#include "gui/reg_settings.h"
#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowFaultsTest : public MemoryWindowTest {
 protected:
  // Runs `during` once the progress window has shown for a while.
  void WhileTheProgressWindowShows(std::function<void()> during) {
    poll_.setInterval(50);
    QObject::connect(&poll_, &QTimer::timeout, [this, during = std::move(during)] {
      if (ShownProgressForm() == nullptr || ++ticks_shown_ < 3) return;
      poll_.stop();
      seen_ = true;
      during();
    });
    poll_.start();
  }

  void LoadEEPROM(const TVTXHexFile& image) {
    const std::string path = Scratch("load-eeprom.hex");
    image.SaveToFile(path);
    chip_.Sim("load", {"--eeprom", path});
  }

  void SelectFourBytes() {
    auto* combo = Find<QComboBox>("CBSNnob");
    combo->setFocus(Qt::MouseFocusReason);
    for (int tries = 0; tries < 3 && combo->currentText() != "4"; ++tries) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), "4");
  }

  QTimer poll_;
  int ticks_shown_ = 0;
  bool seen_ = false;
};

TEST_F(WindowFaultsTest, ACloseRequestDuringAnOperationIsRefusedUntilItEnds) {
  chip_.Fault("--timing", "usb");
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*PatternImage(8192), "flash.hex")));
  SetChecked("CBVerifyFlashAfterProgramming", true);
  bool closed_during = true;
  bool visible_after_request = false;
  WhileTheProgressWindowShows([&] {
    closed_during = window().close();
    visible_after_request = window().isVisible();
    const QString folder = FLASHET_SCREENSHOT_DIR;
    QDir().mkpath(folder);
    window().grab().save(folder + "/window_close_refused_during_write.png");
  });
  Click("BtnWriteFlash");
  ASSERT_TRUE(seen_) << "the write ended before the close request";

  EXPECT_FALSE(closed_during);
  EXPECT_TRUE(visible_after_request);
  // The line says what to do; the window does not close by itself later, hiding the result.
  EXPECT_STREQ(gui::kCloseRefusedText,
               "An operation is running: the window stays open; close the window again once it has ended.");
  EXPECT_EQ(LoggedColour(gui::kCloseRefusedText), QColor(Qt::red));
  EXPECT_EQ(settings_->stored, 0) << "settings were stored during the write";
  EXPECT_TRUE(Logged("Flash memory verification succeded.")) << "the result was hidden";
  ExpectWindowBackInUse();
  EXPECT_TRUE(window().isVisible()) << "the window closed by itself after the operation";

  // Once the operation has ended the window closes and stores its settings, once.
  EXPECT_TRUE(window().close());
  EXPECT_EQ(settings_->stored, 1);
}

TEST_F(WindowFaultsTest, ACloseRequestDuringWriteAllIsRefusedAndWriteAllRunsToItsEnd) {
  chip_.Fault("--timing", "usb");
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*PatternImage(8192), "flash.hex")));
  bool closed_during = true;
  WhileTheProgressWindowShows([&] { closed_during = window().close(); });
  chip_.StartTrace();
  PressKey(Qt::Key_F4);
  ASSERT_TRUE(seen_);
  EXPECT_FALSE(closed_during);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_LOCK), 1) << "Write all stopped at the close request";
  EXPECT_EQ(settings_->stored, 0);
}

struct SerialAloneCase {
  std::string name;
  bool write_all;
  bool verify;
};

class SerialNumberAloneTest : public WindowFaultsTest, public ::testing::WithParamInterface<SerialAloneCase> {};

// A chip that keeps calibration data in its EEPROM: the number alone changes, nothing else.
TEST_P(SerialNumberAloneTest, ChangesOnlyTheNumbersBytes) {
  const auto calibration = PatternImage(995, 7);
  LoadEEPROM(*calibration);
  SetChecked("CBSN", true);
  TypeInto("EdSNAddress", "11C");
  TypeInto("EdSN", "00C0FFEE");
  SelectFourBytes();
  SetChecked("CBVerifyEEPROM", GetParam().verify);
  dialogs_->messages.clear();
  chip_.StartTrace();
  if (GetParam().write_all) {
    PressKey(Qt::Key_F4);
  } else {
    Click("BtnWriteEEPROM");
  }
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());

  auto expected = PatternImage(995, 7);
  expected->WriteValue(0x11C, 0x00C0FFEE, 4, 1024);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *expected), std::nullopt);
  EXPECT_EQ(Logged("EEPROM memory verification succeded."), GetParam().verify);
  EXPECT_EQ(Find<QLineEdit>("EdSN")->text(), "00C0FFEF");
  ExpectWindowBackInUse();
}

INSTANTIATE_TEST_SUITE_P(Ways, SerialNumberAloneTest,
                         ::testing::Values(SerialAloneCase{"WriteEEPROM", false, false},
                                           SerialAloneCase{"WriteEEPROMVerified", false, true},
                                           SerialAloneCase{"WriteAllVerified", true, true}),
                         NameOfCase());

struct ReadBackFault {
  std::string name;
  std::string option;
  std::string value;
};

class VerifyReadBackFaultTest : public WindowFaultsTest, public ::testing::WithParamInterface<ReadBackFault> {};

TEST_P(VerifyReadBackFaultTest, AFailedReadBackIsShownInTheErrorBox) {
  const auto file = PatternImage(2048);
  chip_.LoadFlash(*file);
  TypeInto("EdFlashFile", QString::fromStdString(SaveImage(*file, "flash.hex")));
  dialogs_->messages.clear();
  chip_.Fault(GetParam().option, GetParam().value);
  Click("BtnVerifyFlash");
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("Reading Flash failed!"));
  EXPECT_FALSE(Logged("Flash memory verification succeded."));
  chip_.Fault("--clear");
  ExpectWindowBackInUse();
}

INSTANTIATE_TEST_SUITE_P(Faults, VerifyReadBackFaultTest,
                         ::testing::Values(ReadBackFault{"FailedBlock", "--fail-read-block", "3"},
                                           ReadBackFault{"Unplugged", "--unplug-after", "12"}),
                         NameOfCase());

TEST_F(WindowFaultsTest, AReadIntoAFolderThatCannotTakeTheFileFailsBeforeTheChipIsRead) {
  const std::string path = Scratch("no such folder/flash.hex");
  dialogs_->file_answers.push_back(QString::fromStdString(path));
  dialogs_->messages.clear();
  chip_.StartTrace();
  Click("btnReadFlash");
  EXPECT_THAT(dialogs_->MessageTexts(),
              ElementsAre("File '" + QString::fromStdString(path) + "' could not be created or accesed!"));
  EXPECT_EQ(chip_.CountRequests(CMD_READ_FLASH), 0) << "the whole memory was read first";
  ExpectWindowBackInUse();
}

// A chip the database does not know leaves no device current; the list must say the same, and
// picking the former device again must make it current again.
TEST_F(WindowFaultsTest, AnUnknownChipLeavesTheListWithoutASelection) {
  chip_.Sim("set", {"--signature", "1E", "00", "00"});
  PressKey(Qt::Key_F5);
  auto* list = Find<QListWidget>("LvDevices");
  EXPECT_TRUE(list->selectedItems().isEmpty()) << "the list still shows " << list->selectedItems().value(0)->text().toStdString();
  ClickDevice("ATmega328P");
  EXPECT_EQ(GetDeviceName(), "ATmega328P");
}

}  // namespace
}  // namespace flashet::test
