// The window's blank check (Ctrl+B, or the Other functions panel's context menu) on the virtual
// chip: a line per memory, green when blank, red naming the first other byte; the chip itself
// is what the lines are checked against.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {


class BlankCheckWindowTest : public MemoryWindowTest {
 protected:
  QAction* MenuAction() {
    for (QAction* action : Find<QWidget>("PanelOtherFunctions")->actions()) {
      if (action->objectName() == "ActBlankCheck") return action;
    }
    return nullptr;
  }
};

TEST_F(BlankCheckWindowTest, CtrlBOnANewChipCallsBothMemoriesBlank) {
  QTest::keyClick(&window(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(LoggedColour("Flash is blank."), kGreen);
  EXPECT_EQ(LoggedColour("EEPROM is blank."), kGreen);
  ExpectWindowBackInUse();
}

// The context menu draws the action's text and its shortcut side by side.
TEST_F(BlankCheckWindowTest, TheContextMenuShowsTheShortcutOnce) {
  QAction* action = MenuAction();
  ASSERT_NE(action, nullptr);
  const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
  EXPECT_EQ(shortcut, "Ctrl+B");
  EXPECT_FALSE(action->text().contains(shortcut)) << action->text().toStdString();
  EXPECT_EQ(action->text(), "Blank check");
}

TEST_F(BlankCheckWindowTest, TheContextMenuNamesTheFirstByteEachWriteLeft) {
  QAction* action = MenuAction();
  ASSERT_NE(action, nullptr) << "the Other functions panel offers no blank check";
  EXPECT_EQ(Find<QWidget>("PanelOtherFunctions")->contextMenuPolicy(), Qt::ActionsContextMenu);

  TVTXHexFile eeprom;
  eeprom.SetByte(0xA5, 0x2F);
  TypeInto("EdFlashFile", QString::fromStdString(Firmware("atmega328p_blink.hex")));
  TypeInto("EdEEPROMFile", QString::fromStdString(SaveImage(eeprom, "one-byte.eep")));
  Click("BtnWriteFlash");
  Click("BtnWriteEEPROM");
  action->trigger();
  // The chip's own bytes are the judge of what the lines say.
  ASSERT_EQ(chip_.Flash()->GetByte(0), 0x0C);
  EXPECT_EQ(LoggedColour("Flash is not blank: first byte 0x0C at address 0x0000."), kRed);
  EXPECT_EQ(LoggedColour("EEPROM is not blank: first byte 0xA5 at address 0x002F."), kRed);
  ExpectWindowBackInUse();
}

TEST_F(BlankCheckWindowTest, NotOfferedWhileAnOperationRuns) {
  QAction* action = MenuAction();
  ASSERT_NE(action, nullptr);
  {
    const gui::BusyScope busy(window().busy_state());
    chip_.StartTrace();
    action->trigger();
    EXPECT_EQ(chip_.Requests().size(), 0U) << "the chip was read while another operation held it";
  }
  EXPECT_FALSE(Logged("Flash is blank."));
}

}  // namespace
}  // namespace flashet::test
