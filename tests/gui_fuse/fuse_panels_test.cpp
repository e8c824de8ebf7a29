// The panels the editor builds from the shipped device database: every device, every byte
// value, and the layout of a three-byte and a two-byte device.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QTest>
#include <algorithm>

#include "core/device_database.h"
#include "core/fuse_definitions.h"
#include "gui/fuse_editor/bit_controls.h"
#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/fuse_editor/fb_html_check_box.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"

namespace flashet::test {
namespace {

using gui::TFBAdvComboBox;
using gui::TFBHTMLCheckBox;

// Fuse bytes are numbered from 1 in the definitions and rows from 0 in the editor, hence row + 1:
// kLowRow is byte 1 and kExtendedRow byte 3. The lock byte has functions of its own.
int FieldCount(int row) {
  return row == kLockRow ? GetLockFieldCount() : GetFuseFieldCount(row + 1);
}

uint8_t FieldMask(int row, int field) {
  return row == kLockRow ? GetLockFieldMask(field) : GetFuseFieldMask(row + 1, field);
}

// The bits the device's fields own, from the definitions rather than from the controls.
uint8_t OwnedBits(int row) {
  // Starts with no bit owned and ORs in each field's mask. The ATmega328P's extended byte has one
  // field on bits 0 to 2, which gives 0x07; a byte without fields gives 0.
  uint8_t owned = 0;
  for (int f = 0; f < FieldCount(row); ++f) owned |= FieldMask(row, f);
  return owned;
}

// Looks no deeper than the panel itself, so widgets on the nested lock bar are not counted. The
// result keeps the order of the panel's children, which the layout checks use to index labels by
// field.
template <typename T>
std::vector<T*> Direct(const QWidget& panel) {
  const QList<T*> found = panel.findChildren<T*>(Qt::FindDirectChildrenOnly);
  return {found.begin(), found.end()};
}

// toUpper binds to the digits alone, so the x stays lower case: 10 becomes 0x0A.
QString Hex(uint8_t value) { return "0x" + QString("%1").arg(value, 2, 16, QChar('0')).toUpper(); }

class FusePanelsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadDeviceFile(ShippedDevicesFile())); }
  FuseTestWindow window_;
};

TEST_F(FusePanelsTest, EveryShippedDeviceBuildsItsPanels) {
  const std::vector<std::string> devices = DeviceNames(ShippedDevicesFile());
  ASSERT_GE(devices.size(), 155U);
  for (const std::string& device : devices) {
    SCOPED_TRACE(device);
    ASSERT_TRUE(window_.SelectDevice(device));
    // The fuse panels must stack without gaps: each one's top is the low panel's top plus the
    // heights of those before it.
    int expected_top = window_.panel(kLowRow).y();
    for (int row = kLowRow; row <= kLockRow; ++row) {
      SCOPED_TRACE(row);
      const QWidget& panel = window_.panel(row);
      const int fields = FieldCount(row);
      EXPECT_EQ(gui::PanelBitControlCount(panel), fields);
      EXPECT_EQ(static_cast<int>(Direct<QLabel>(panel).size()), fields);
      if (row == kLockRow) {
        EXPECT_EQ(window_.lock_bar().parentWidget(), &panel) << "the lock bar survives";
        continue;
      }
      const int minimum = gui::FuseLockEditor::kFusePanelMinHeights[static_cast<size_t>(row)];
      // 22 pixels a field plus 14, but not below the row's minimum: seven fields need 168, while
      // an extended byte with none would get 14 and is held at 80.
      EXPECT_EQ(panel.height(), std::max(fields * 22 + 14, minimum));
      EXPECT_EQ(panel.y(), expected_top);
      expected_top += panel.height();
      EXPECT_EQ(window_.edit(row).isEnabled(), fields > 0);
      for (int f = 0; f < fields; ++f) {
        QWidget* control = panel.findChild<QWidget*>(
            QString::fromStdString(GetFuseFieldName(row + 1, f)), Qt::FindDirectChildrenOnly);
        ASSERT_NE(control, nullptr) << GetFuseFieldName(row + 1, f);
        EXPECT_EQ(control->isEnabled(), IsFuseFieldEnabled(row + 1, f))
            << GetFuseFieldName(row + 1, f);
      }
    }
    EXPECT_TRUE(window_.boxes().messages.empty());
  }
}

// No byte a chip can hold turns into another setting: every value reads back as itself with
// only the bits no field owns at 1, with no box, and the edit shows that byte.
TEST_F(FusePanelsTest, EveryByteOfEveryDeviceReadsBackWithOnlyUnownedBitsSet) {
  for (const std::string& device : DeviceNames(ShippedDevicesFile())) {
    SCOPED_TRACE(device);
    ASSERT_TRUE(window_.SelectDevice(device));
    for (int row = kLowRow; row <= kLockRow; ++row) {
      // The cast matters: ~ works on int, so a byte with no fields would give -1 instead of 0xFF
      // and defeat the comparison with 0xFF below.
      const uint8_t unowned = static_cast<uint8_t>(~OwnedBits(row));
      QWidget& panel = window_.panel(row);
      int wrong = 0;
      // Counts in an int because a uint8_t wraps from 0xFF to 0 and would never end the loop.
      for (int value = 0; value <= 0xFF; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        window_.editor().SetPanelValueFromChip(byte, panel);
        const uint8_t expected = byte | unowned;
        const uint8_t got = window_.editor().GetPanelValue(panel);
        // Only mismatches raise the counter, and both checks share it, so one row reports at most
        // three failures rather than hundreds.
        if (got != expected && ++wrong <= 3) {
          ADD_FAILURE() << "row " << row << ": 0x" << std::hex << value << " reads back as 0x"
                        << int{got};
        }
        // A row whose bits are all unowned has no fields, and its edit's text isn't compared.
        if (unowned != 0xFF && window_.edit(row).text() != Hex(expected) && ++wrong <= 3) {
          ADD_FAILURE() << "row " << row << ": edit shows "
                        << window_.edit(row).text().toStdString();
        }
      }
    }
    ASSERT_THAT(window_.boxes().MessageTexts(), ::testing::IsEmpty());
  }
}

TEST_F(FusePanelsTest, AThreeByteDeviceIsLaidOutRowByRowWithItsDefaults) {
  ASSERT_TRUE(window_.SelectDevice("ATmega328P"));
  EXPECT_EQ(window_.edit(kLowRow).text(), "0x62");
  EXPECT_EQ(window_.edit(kHighRow).text(), "0xD9");
  EXPECT_EQ(window_.edit(kExtendedRow).text(), "0xFF");
  EXPECT_EQ(window_.edit(kLockRow).text(), "0xFF");
  EXPECT_EQ(window_.panel(kHighRow).height(), 7 * 22 + 14);

  const QWidget& high = window_.panel(kHighRow);
  const std::vector<QLabel*> labels = Direct<QLabel>(high);
  ASSERT_EQ(labels.size(), 7U);
  for (size_t j = 0; j < labels.size(); ++j) {
    // Field j's label sits at 7 + 22 * j, so BOOTSZ, with index 5, starts at 117.
    EXPECT_EQ(labels[j]->geometry().topLeft(), QPoint(20, static_cast<int>(j) * 22 + 7));
    EXPECT_EQ(labels[j]->width(), 80);
  }
  auto* spien = high.findChild<TFBHTMLCheckBox*>("SPIEN");
  ASSERT_NE(spien, nullptr);
  EXPECT_FALSE(spien->isEnabled()) << "SPIEN can only lock the programmer out";
  // 0xD9 has bit 5 clear, which is SPIEN programmed, and so a ticked box.
  EXPECT_TRUE(spien->isChecked());
  EXPECT_EQ(spien->x(), 105);
  EXPECT_EQ(spien->width(), 17);
  QTest::mouseClick(spien, Qt::LeftButton);
  EXPECT_TRUE(spien->isChecked()) << "a click on a disabled field changes nothing";
  EXPECT_EQ(window_.edit(kHighRow).text(), "0xD9");

  auto* bootsz = high.findChild<TFBAdvComboBox*>("BOOTSZ");
  ASSERT_NE(bootsz, nullptr);
  const QLabel* bootsz_label = labels[5];
  EXPECT_EQ(bootsz_label->text(), "BOOTSZ");
  EXPECT_EQ(bootsz->geometry().left(), 105);
  // The list starts at 105 and is 272 wide, so it ends 5 pixels short of the panel's 382.
  EXPECT_EQ(bootsz->width(), 382 - 110);
  EXPECT_EQ(bootsz->y() + bootsz->height() / 2, bootsz_label->y() + bootsz_label->height() / 2)
      << "the list is centred on its label";

  auto* clock = window_.panel(kLowRow).findChild<TFBAdvComboBox*>("SUT_CKSEL");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->count(), 64) << "every combination of its six bits";
  int longest = 0;
  for (int i = 0; i < clock->count(); ++i) {
    longest = std::max(longest, clock->fontMetrics().horizontalAdvance(clock->itemText(i)));
  }
  // The drop-down is 20 pixels wider than the longest text, yet never narrower than the closed
  // list.
  EXPECT_EQ(clock->view()->minimumWidth(), std::max(longest + 20, clock->width()));
  EXPECT_GT(clock->view()->minimumWidth(), clock->width()) << "the long texts widen the drop-down";

  const std::vector<QLabel*> lock_labels = Direct<QLabel>(window_.panel(kLockRow));
  ASSERT_EQ(lock_labels.size(), 3U);
  EXPECT_EQ(lock_labels[0]->y(), 30) << "below the lock panel's caption bar";
  EXPECT_EQ(lock_labels[2]->y(), 2 * 22 + 30);
}

TEST_F(FusePanelsTest, ATwoByteDeviceLeavesTheExtendedPanelEmptyAndItsEditOff) {
  // A device with extended fuses goes first so that there are controls to remove; otherwise an
  // empty panel would prove nothing.
  ASSERT_TRUE(window_.SelectDevice("ATmega328P"));
  ASSERT_TRUE(window_.SelectDevice("ATtiny13"));
  const QWidget& extended = window_.panel(kExtendedRow);
  EXPECT_TRUE(extended.children().isEmpty()) << "the previous device's controls are gone";
  EXPECT_EQ(extended.height(), 80);
  EXPECT_FALSE(window_.edit(kExtendedRow).isEnabled());
  EXPECT_EQ(window_.edit(kExtendedRow).text(), "0xFF");
  EXPECT_EQ(window_.editor().GetPanelValue(extended), 0xFF);
  EXPECT_EQ(window_.panel(kLowRow).height(), 5 * 22 + 14);
  EXPECT_EQ(gui::PanelBitControlCount(window_.panel(kLockRow)), 1);
}

TEST_F(FusePanelsTest, ARebuildKeepsWhatTheWindowPlacedOnAPanel) {
  auto* caption = new QLabel("Low", &window_.panel(kLowRow));
  ASSERT_TRUE(window_.SelectDevice("ATmega328P"));
  // The second selection is the one that has controls to tear down, and the caption, a child of
  // the same panel, must not go with them.
  ASSERT_TRUE(window_.SelectDevice("ATtiny85"));
  EXPECT_EQ(caption->parentWidget(), &window_.panel(kLowRow));
  // The extra one is the caption, which has to be counted beside the fields' own labels.
  EXPECT_EQ(Direct<QLabel>(window_.panel(kLowRow)).size(),
            static_cast<size_t>(GetFuseFieldCount(1) + 1));
  EXPECT_EQ(window_.editor().GetPanelValue(window_.panel(kLowRow)), 0x62);
}

}  // namespace
}  // namespace flashet::test
