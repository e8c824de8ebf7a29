// Full texts and keyboard order on the real window with ATmega328P selected: option texts and
// the reasons of protected fields in tooltips, every button's tooltip with its shortcut, and
// Tab walking the window in reading order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QAbstractButton>
#include <QListWidget>
#include <QTest>

#include "gui/glow_button.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAreArray;

// Each case starts with a newly opened window in which ATmega328P has been clicked in the device
// list, so the fields and tooltips it reads are those of that chip. Widgets are found by object
// name, so renaming one breaks the cases that ask for it. The first three cases read tooltips
// straight from the widgets. The last two give LvDevices the focus and send Tab to whichever
// widget holds it, noting names until RichEdit1 or a step limit ends the walk.
class ToolTipsTest : public WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    ClickListEntry(*Find<QListWidget>("LvDevices"), "ATmega328P");
    // Delivers what the click left in the event queue, so the cases look at a settled window.
    QApplication::processEvents();
  }
};

TEST_F(ToolTipsTest, EveryOptionCarriesItsWholeTextAndTheListItsChosenOne) {
  auto* list = Find<QComboBox>("SUT_CKSEL");
  ASSERT_NE(list, nullptr);
  bool some_text_is_cut = false;
  for (int item = 0; item < list->count(); ++item) {
    EXPECT_EQ(list->itemData(item, Qt::ToolTipRole).toString(), list->itemText(item));
    // The text is measured in the list's own font against the list's full width. Arrow and frame
    // are not subtracted, so a text slightly narrower than the list may be cut without being
    // counted.
    some_text_is_cut |= list->fontMetrics().horizontalAdvance(list->itemText(item)) > list->width();
  }
  EXPECT_TRUE(some_text_is_cut) << "no option is longer than its list: the case shows nothing";
  EXPECT_EQ(list->toolTip(), list->currentText());
  // setCurrentIndex emits currentIndexChanged but not activated, so a tooltip refreshed only on a
  // user's pick would fail here.
  list->setCurrentIndex(list->count() - 1);
  EXPECT_EQ(list->toolTip(), list->itemText(list->count() - 1)) << "the tooltip did not follow the choice";
}

TEST_F(ToolTipsTest, AProtectedFieldSaysWhyItCannotBeChanged) {
  const QString why = "SPIEN is protected: changing it by accident can lock the chip out of ISP programming for "
                      "good, so only a read from the chip sets it.";
  auto* control = Find<QWidget>("SPIEN");
  ASSERT_NE(control, nullptr);
  EXPECT_FALSE(control->isEnabled());
  EXPECT_EQ(control->toolTip(), why);
  bool label_says_it = false;
  // The caption is a separate label under the control's parent, recognised by its text alone. The
  // search goes through nested children too, and if several labels read SPIEN the last one
  // decides.
  for (const QLabel* label : control->parentWidget()->findChildren<QLabel*>()) {
    if (label->text() == "SPIEN") label_says_it = label->toolTip() == why;
  }
  EXPECT_TRUE(label_says_it);
  EXPECT_FALSE(Find<QWidget>("WDTON")->toolTip().contains("protected")) << "a changeable field has no such note";
}

TEST_F(ToolTipsTest, EveryButtonHasATooltipWithItsShortcut) {
  for (const gui::GlowButton* button : window().findChildren<gui::GlowButton*>()) {
    EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
  }
  // The loop only asks for some text; these lines fix the exact words for three buttons with a
  // shortcut (F5, Ctrl+O, F4) and two without one.
  EXPECT_EQ(Find<QWidget>("BtnIdentifyMicrocontroller")->toolTip(), "Identify microcontroller (F5)");
  EXPECT_EQ(Find<QWidget>("BtnLoadSettings")->toolTip(),
            "Load settings (Ctrl+O); right-click for the recent projects");
  EXPECT_EQ(Find<QWidget>("BtnWriteAll")->toolTip(), "Write all (F4)");
  EXPECT_EQ(Find<QWidget>("BtnWriteFlash")->toolTip(), "Write the file into flash");
  EXPECT_EQ(Find<QWidget>("AdvGlowButton10")->toolTip(), "Verify the lock bits");
}

// Every control Tab reaches, the serial number's included once it is on, says what it does:
// buttons in their own words or with their shortcut, the others not by repeating a caption.
TEST_F(ToolTipsTest, EveryControlTabReachesHasATooltip) {
  // Tab passes over disabled widgets, so this click has to come before the walk, or EdSN and
  // EdSNAddress would be missing from it.
  auto* serial = Find<QAbstractButton>("CBSN");
  serial->click();
  ASSERT_TRUE(Find<QWidget>("EdSN")->isEnabled());
  Find<QWidget>("LvDevices")->setFocus();
  std::vector<std::string> walked;
  // The limit stops a walk that never meets RichEdit1, which would otherwise circle forever; the
  // check after the loop then fails because that name is missing.
  for (int step = 0; step < 70; ++step) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const std::string name = focus->objectName().toStdString();
    walked.push_back(name);
    EXPECT_FALSE(focus->toolTip().isEmpty()) << name << " has no tooltip";
    const auto* button = qobject_cast<QAbstractButton*>(focus);
    // A button without text has no caption to repeat, and a glow button may show its caption as
    // its tooltip, so the comparison is left to the others, such as check boxes.
    if (button != nullptr && qobject_cast<gui::GlowButton*>(focus) == nullptr && !button->text().isEmpty()) {
      EXPECT_NE(focus->toolTip(), button->text()) << name << " only repeats its caption";
    }
    // Leaving only after the checks means RichEdit1 is recorded and its own tooltip is tested as
    // well.
    if (name == "RichEdit1") break;
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_THAT(walked, ::testing::IsSupersetOf({"EdSN", "EdSNAddress", "CBSNnob", "CBFreq",
                                              "EdFlashFile", "LvDevices", "RichEdit1"}));
  EXPECT_EQ(Find<QWidget>("CBFreq")->toolTip(),
            "The programmer's clock for the chip; at most a quarter of the chip's own clock");
  EXPECT_EQ(Find<QWidget>("CKDIV8")->toolTip(), "CKDIV8: ticked programs the bit (0), clear leaves it unprogrammed (1)");
}

// The comparison is exact in names, order and number, so a control added to the tab chain needs
// its place in the list. The expected walk has 44 stops, which leaves room below the limit of 60
// steps.
TEST_F(ToolTipsTest, TabWalksTheWindowInReadingOrder) {
  Find<QWidget>("LvDevices")->setFocus();
  std::vector<QString> walked;
  for (int step = 0; step < 60; ++step) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    walked.push_back(focus->objectName());
    if (focus->objectName() == "RichEdit1") break;
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  // Protected fields and the serial number's edits (off until it is enabled) are skipped.
  const std::vector<QString> expected = {
      "LvDevices", "BtnIdentifyMicrocontroller",
      "CKDIV8", "CKOUT", "SUT_CKSEL", "WDTON", "EESAVE", "BOOTSZ", "BOOTRST", "BODLEVEL",
      "AdvGlowButton1", "AdvGlowButton2", "AdvGlowButton3", "EditFBLow", "EditFBHigh", "EditFBExtended",
      "EdFlashFile", "BtnSelectFlashFile", "BtnWriteFlash", "BtnVerifyFlash", "btnReadFlash",
      "CBEraseFlashBeforeProgramming", "CBVerifyFlashAfterProgramming",
      "EdEEPROMFile", "BtnSelectEEPROMFile", "BtnWriteEEPROM", "BtnVerifyEEPROM", "BtnReadEEPROM", "CBVerifyEEPROM",
      "LB", "BLB0", "BLB1", "AdvGlowButton9", "AdvGlowButton10", "AdvGlowButton11", "EditLB",
      "CBSN", "CBFreq", "AdvGlowButton6", "BtnChipErase", "BtnWriteAll", "BtnLoadSettings", "BtnSaveSettings",
      "RichEdit1"};
  EXPECT_THAT(walked, ElementsAreArray(expected));
}

}  // namespace
}  // namespace flashet::test
