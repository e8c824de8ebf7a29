// The editor over a device file written for it: a fuse byte whose fields own bits 0 to 6 with
// a two-bit switch, and lists that leave codes out (the shipped data covers every code, other
// data files need not), so the invalid-value boxes show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/fuse_editor/fb_html_check_box.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"
#include "tests/support/stage.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;

class CustomDataTest : public VirtualChipTest {
 protected:
  void SetUp() override {
    UseDevice("TESTSEVENBITS", SourceFile("tests/gui_fuse/editor_test_devices.xml"));
    ASSERT_TRUE(window_.SelectDevice("TESTSEVENBITS"));
    window_.show();
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  FuseTestWindow window_;
};

TEST_F(CustomDataTest, AByteWhoseFieldsOwnBitsZeroToSixShowsBitSevenAsOneAndVerifiesWithoutIt) {
  EXPECT_EQ(window_.edit(kLowRow).text(), "0xF2");  // 0x62: the two-bit switch has one bit 1
  window_.TypeInto(kLowRow, "0x00");
  EXPECT_EQ(window_.edit(kLowRow).text(), "0x80");
  auto* sut = window_.panel(kLowRow).findChild<gui::TFBHTMLCheckBox*>("SUT");
  ASSERT_NE(sut, nullptr);
  EXPECT_TRUE(sut->isChecked());

  // The chip holds a cell for bit 7 that no field owns: only the fields' bits are compared,
  // as the command line's read-back compares them.
  chip().Sim("set", {"--fuses", "00"});
  QTest::mouseClick(&window_.button("AdvGlowButton2"), Qt::LeftButton);
  EXPECT_THAT(Messages(), ::testing::Contains(LoggedMessage{"Fuse bits verified.", 2, 1}));
  EXPECT_THAT(window_.boxes().MessageTexts(), ::testing::IsEmpty());
  // A bit a field owns still counts.
  chip().Sim("set", {"--fuses", "01"});
  QTest::mouseClick(&window_.button("AdvGlowButton2"), Qt::LeftButton);
  EXPECT_THAT(Messages(), ::testing::Contains(LoggedMessage{
                              "Fuse bits (low) do not match. Expected 0x80, read 0x01.", 1, 1}));
  EXPECT_THAT(window_.boxes().MessageTexts(), ElementsAre("Fuse bits do not match!"));

  window_.TypeInto(kLowRow, "0xDF");  // only bit 5 of the switch programmed: unchecked
  EXPECT_FALSE(sut->isChecked());
  EXPECT_EQ(window_.edit(kLowRow).text(), "0xFF");
}

TEST_F(CustomDataTest, ATypedByteNoOptionCoversShowsTheBoxAndTheFirstOption) {
  window_.TypeInto(kLowRow, "0x45");
  EXPECT_THAT(window_.boxes().MessageTexts(), ElementsAre("Value 0x05 for fuse bit CKSEL is invalid!"));
  auto* clock = window_.panel(kLowRow).findChild<gui::TFBAdvComboBox*>("CKSEL");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->currentIndex(), 0);
  // CKSEL's first option 0x0F, the switch at 0x30 programmed, CKOUT not.
  EXPECT_EQ(window_.edit(kLowRow).text(), "0xCF");
}

TEST_F(CustomDataTest, ReadLockBitsThatNoOptionCoversShowOneBoxPerListInFieldOrder) {
  chip().Sim("set", {"--lock", "F5"});
  QTest::mouseClick(&window_.button("AdvGlowButton11"), Qt::LeftButton);
  EXPECT_THAT(window_.boxes().MessageTexts(), ElementsAre("Value 0x01 for fuse bit LB is invalid!",
                                                   "Value 0x04 for fuse bit BLB0 is invalid!"));
  EXPECT_EQ(window_.edit(kLockRow).text(), "0xFF") << "both lists fell back to their first option";
}

}  // namespace
}  // namespace flashet::test
