// The two bit-field controls on their own: what GetValue and SetValue make of a byte, the
// invalid-value box of a list that does not cover the byte, and that the user's change and
// SetValue each run the handler exactly once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <initializer_list>
#include <utility>

#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/fuse_editor/fb_html_check_box.h"
#include "tests/gui/support/scripted_dialogs.h"

namespace flashet::test {
namespace {

using gui::TFBAdvComboBox;
using gui::TFBHTMLCheckBox;

struct SwitchCase {
  uint8_t set;
  bool checked;
  uint8_t value;
};

TEST(BitSwitchTest, ATwoBitSwitchIsCheckedOnlyWhenBothBitsAreProgrammed) {
  TFBHTMLCheckBox box;
  box.SetMask(0x30);
  int clicks = 0;
  box.SetClickHandler([&] { ++clicks; });
  const SwitchCase cases[] = {
      {0xCF, true, 0xCF},   // both bits 0
      {0xEF, false, 0xFF},  // only bit 4 is 0
      {0xDF, false, 0xFF},  // only bit 5 is 0
      {0x00, true, 0xCF},   // bits outside the mask do not count
      {0xFF, false, 0xFF},
  };
  for (const SwitchCase& c : cases) {
    box.SetValue(c.set);
    EXPECT_EQ(box.isChecked(), c.checked) << int{c.set};
    EXPECT_EQ(box.GetValue(), c.value) << int{c.set};
  }
  EXPECT_EQ(clicks, 5) << "SetValue runs the click handler once each time";
}

TEST(BitSwitchTest, AUserClickTogglesAndRunsTheHandlerOnce) {
  QWidget window;
  auto* box = new TFBHTMLCheckBox(&window);
  box->setGeometry(10, 10, 17, 17);
  box->SetMask(0x80);
  int clicks = 0;
  box->SetClickHandler([&] { ++clicks; });
  window.show();
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->GetValue(), 0x7F);
  EXPECT_EQ(clicks, 1);
}

class BitListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = new TFBAdvComboBox(dialogs_, &window_);
    list_->SetBitName("CKSEL");
    const std::initializer_list<std::pair<const char*, int>> options = {
        {"Ext crystal", 0x0E}, {"Int RC", 0x02}, {"Ext clock", 0x00}};
    for (const auto& [text, code] : options) {
      list_->addItem(text);
      list_->AddValue(static_cast<uint8_t>(code));
    }
    list_->SetMask(0x0E);
    list_->SetChangeHandler([this] { ++changes_; });
  }

  std::shared_ptr<DialogScript> boxes_ = std::make_shared<DialogScript>();
  ScriptedDialogs dialogs_{boxes_};
  QWidget window_;
  TFBAdvComboBox* list_ = nullptr;
  int changes_ = 0;
};

TEST_F(BitListTest, AByteSelectsTheFirstOptionWithItsCodeAndReadsBackWithUnownedBitsSet) {
  list_->SetValue(0x03);  // code 0x02 under the mask
  EXPECT_EQ(list_->currentIndex(), 1);
  EXPECT_EQ(list_->GetValue(), 0xF3);
  list_->SetValue(0xF0);
  EXPECT_EQ(list_->currentIndex(), 2);
  EXPECT_EQ(list_->GetValue(), 0xF1);
  EXPECT_EQ(changes_, 2);
  EXPECT_TRUE(boxes_->messages.empty());
}

TEST_F(BitListTest, AByteNoOptionCoversSelectsTheFirstOptionAfterTheInvalidBox) {
  list_->setCurrentIndex(2);
  list_->SetValue(0x45);  // code 0x04: not listed
  EXPECT_THAT(boxes_->messages,
              ::testing::ElementsAre(ShownMessage{gui::MessageIcon::kWarning,
                                                  "Value 0x04 for fuse bit CKSEL is invalid!"}));
  EXPECT_EQ(list_->currentIndex(), 0);
  EXPECT_EQ(changes_, 1) << "the change handler still runs, once";
}

TEST_F(BitListTest, AUserChoiceRunsTheHandlerOnce) {
  window_.show();
  list_->setFocus();
  QTest::keyClick(list_, Qt::Key_Down);
  EXPECT_EQ(list_->currentIndex(), 1);
  EXPECT_EQ(changes_, 1);
  list_->setCurrentIndex(0);  // a selection by the program alone runs nothing
  EXPECT_EQ(changes_, 1);
}

}  // namespace
}  // namespace flashet::test
