// The byte edits and the controls in step both ways, driven as a user drives them: typing into
// an edit and leaving it, choosing an option, clicking a check box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include "core/device_database.h"
#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/fuse_editor/fb_html_check_box.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"

namespace flashet::test {
namespace {

// Each case starts with the ATmega328P selected, so the edits hold its defaults 0x62, 0xD9, 0xFF
// and 0xFF, and with the window active and the mark counter at zero.
class FuseEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadDeviceFile(ShippedDevicesFile()));
    ASSERT_TRUE(window_.SelectDevice("ATmega328P"));
    window_.show();
    // Tab and mouse clicks move the focus for real only in an active window, and the byte edits
    // take their text when they lose it, so the cases can't start before activation.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    // Cleared last, so that marks raised while the device was being selected don't count towards
    // the exact numbers checked below.
    window_.modified_marks = 0;
  }
  FuseTestWindow window_;
};

struct TypedCase {
  int row;
  const char* typed;
  const char* shown;
};

TEST_F(FuseEditTest, ATypedNumberIsAppliedAndShownAsTheControlsByte) {
  // A number wider than a byte keeps its low eight bits: 0x1FF gives 0xFF, and so does -1, which
  // is all ones. Without a prefix the text is decimal, so +98 is 6 * 16 + 2, shown as 0x62.
  const TypedCase cases[] = {
      {kLowRow, "255", "0xFF"},
      {kLowRow, "$3f", "0x3F"},
      {kLowRow, "0x1FF", "0xFF"},
      {kLowRow, "  +98", "0x62"},
      {kLowRow, "X7e", "0x7E"},
      {kLowRow, "-1", "0xFF"},
      {kHighRow, "0xd1", "0xD1"},
      {kLockRow, "0XFC", "0xFC"},
      // The extended byte's fields own bits 0 to 2 only: the others always show as 1.
      {kExtendedRow, "0", "0xF8"},
      {kExtendedRow, "$FD", "0xFD"},
  };
  for (const TypedCase& c : cases) {
    window_.TypeInto(c.row, c.typed);
    EXPECT_EQ(window_.edit(c.row).text(), c.shown) << c.typed;
    EXPECT_EQ(window_.editor().GetPanelValue(window_.panel(c.row)),
              window_.edit(c.row).text().toUInt(nullptr, 16))
        << c.typed;
  }
  EXPECT_THAT(window_.boxes().MessageTexts(), ::testing::IsEmpty());
  EXPECT_GT(window_.modified_marks, 0);
}

TEST_F(FuseEditTest, TextThatIsNoNumberPutsBackTheTextTheEditHadOnEntering) {
  window_.TypeInto(kLockRow, "0xFC");
  ASSERT_EQ(window_.edit(kLockRow).text(), "0xFC");
  window_.TypeInto(kLockRow, "twelve");
  EXPECT_EQ(window_.edit(kLockRow).text(), "0xFC");
  EXPECT_EQ(window_.editor().SavedText(kLockRow), "0xFC");
  EXPECT_EQ(window_.editor().GetPanelValue(window_.panel(kLockRow)), 0xFC);

  window_.TypeInto(kHighRow, "0x");
  EXPECT_EQ(window_.edit(kHighRow).text(), "0xD9");
  EXPECT_THAT(window_.boxes().MessageTexts(), ::testing::IsEmpty());
}

TEST_F(FuseEditTest, ChangingAControlRewritesItsByteEdit) {
  auto* clock = window_.panel(kLowRow).findChild<gui::TFBAdvComboBox*>("SUT_CKSEL");
  ASSERT_NE(clock, nullptr);
  clock->setFocus();
  // The index is read after the key, so the expected byte follows whichever option Down reached.
  // Values holds the option's bits in place: the default 0x62 is 0x40 | 0x22.
  QTest::keyClick(clock, Qt::Key_Down);
  // CKDIV8 programmed (bit 7 is 0), CKOUT not (bit 6 is 1).
  const unsigned expected = 0x40U | clock->Values[static_cast<size_t>(clock->currentIndex())];
  EXPECT_EQ(window_.edit(kLowRow).text().toUInt(nullptr, 16), expected);
  EXPECT_EQ(window_.modified_marks, 1);

  auto* divide = window_.panel(kLowRow).findChild<gui::TFBHTMLCheckBox*>("CKDIV8");
  ASSERT_NE(divide, nullptr);
  // Checked means programmed, which is a 0 bit, so the click that clears the box adds 0x80 to the
  // byte.
  ASSERT_TRUE(divide->isChecked());
  QTest::mouseClick(divide, Qt::LeftButton);
  EXPECT_EQ(window_.edit(kLowRow).text().toUInt(nullptr, 16), expected | 0x80U);
  EXPECT_EQ(window_.modified_marks, 2);
}

TEST_F(FuseEditTest, AnEditIsOnlyLeftWhenTheFocusMovesInsideTheWindow) {
  QLineEdit& low = window_.edit(kLowRow);
  QTest::mouseClick(&low, Qt::LeftButton);
  low.selectAll();
  QTest::keyClicks(&low, "1");
  QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  // Sent by hand, the event leaves the real focus in the edit, so the Tab below is a true leave
  // and is what turns 1 into 0x01.
  QApplication::sendEvent(&low, &deactivated);
  EXPECT_EQ(low.text(), "1") << "switching to another program leaves the typing alone";
  QTest::keyClick(&low, Qt::Key_Tab);
  EXPECT_EQ(low.text(), "0x01");
}

}  // namespace
}  // namespace flashet::test
