// Write all (F4): fuses written and read back, then flash, EEPROM and lock bits, each step only
// after the one before succeeded; a failure ends the run with "Writing failed!".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "core/link.h"
#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WriteAllTest : public MemoryWindowTest {
 protected:
  // Types a byte into one of the fuse or lock edits and leaves it, which applies it.
  void SetByteEdit(const char* edit, const char* value) {
    TypeInto(edit, value);
    QTest::keyClick(Find<QWidget>(edit), Qt::Key_Tab);
    ASSERT_EQ(Find<QLineEdit>(edit)->text(), value);
  }
};

// A device chosen in the list that is not the chip in the socket: nothing is written, and the box
// names both and says how to follow the socket.
TEST_F(WriteAllTest, OnAChipOfAnotherDeviceWritesNothingAndSuggestsIdentify) {
  ClickDevice("ATmega168");
  TypeInto("EdFlashFile", QString::fromStdString(Firmware("atmega328p_blink.hex")));
  const std::string fuses = chip_.Show("fuses");
  const std::string lock = chip_.Show("lock");
  chip_.StartTrace();
  PressKey(Qt::Key_F4);
  // The refusal's box (Write all then says "Writing failed!" as for any step that failed).
  QString box;
  for (const QString& text : dialogs_->MessageTexts()) {
    if (text.contains("Identify (F5)")) box = text;
  }
  ASSERT_FALSE(box.isEmpty()) << dialogs_->MessageTexts().front().toStdString();
  EXPECT_TRUE(box.contains("ATmega328P")) << box.toStdString();
  EXPECT_TRUE(box.contains("ATmega168")) << box.toStdString();
  EXPECT_TRUE(box.contains("Identify (F5)")) << box.toStdString();
  EXPECT_EQ(chip_.Show("fuses"), fuses);
  EXPECT_EQ(chip_.Show("lock"), lock);
  EXPECT_EQ(chip_.Show("flash").rfind("0 of", 0), 0u) << "blank";
  for (const Command command : {CMD_CHIP_ERASE, CMD_LOAD_FLASH_PAGE, CMD_WRITE_FLASH_PAGE, CMD_WRITE_EEPROM}) {
    EXPECT_EQ(chip_.CountRequests(command), 0) << "command " << static_cast<int>(command);
  }
  ExpectWindowBackInUse();
}

TEST_F(WriteAllTest, WithBothFileNamesBlankWritesAndChecksTheFusesThenTheLockBits) {
  SetByteEdit("EditFBLow", "0xE2");
  SetByteEdit("EditFBHigh", "0xD1");
  SetByteEdit("EditLB", "0xFC");
  chip_.StartTrace();
  PressKey(Qt::Key_F4);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_EQ(chip_.Show("fuses"), "E2 D1 FF");
  EXPECT_EQ(chip_.Show("lock"), "FC");
  EXPECT_EQ(chip_.CountRequests(CMD_LOAD_FLASH_PAGE) + chip_.CountRequests(CMD_WRITE_EEPROM), 0);
  EXPECT_FALSE(Logged("Fuse bits verification failed!"));
  ExpectWindowBackInUse();
}

TEST_F(WriteAllTest, WithTheSerialNumberOnAndNoEEPROMFileStillStampsTheNumber) {
  SetChecked("CBSN", true);
  auto* byte_count = Find<QComboBox>("CBSNnob");
  byte_count->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(byte_count, Qt::Key_Down);
  ASSERT_EQ(byte_count->currentText(), "4");
  TypeInto("EdSNAddress", "10");
  TypeInto("EdSN", "1234ABCD");
  PressKey(Qt::Key_F4);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  const std::unique_ptr<TVTXHexFile> eeprom = chip_.EEPROM();
  EXPECT_THAT((std::vector<int>{eeprom->GetByte(0x10), eeprom->GetByte(0x11), eeprom->GetByte(0x12),
                                eeprom->GetByte(0x13)}),
              ElementsAre(0xCD, 0xAB, 0x34, 0x12));
  EXPECT_EQ(Find<QLineEdit>("EdSN")->text(), "1234ABCE");
  ExpectWindowBackInUse();
}

TEST_F(WriteAllTest, WritesFlashAndEEPROMBetweenFusesAndLockBits) {
  TypeInto("EdFlashFile", QString::fromStdString(Firmware("atmega328p_blink.hex")));
  TypeInto("EdEEPROMFile", QString::fromStdString(Firmware("atmega328p_blink.eep.hex")));
  SetChecked("CBVerifyFlashAfterProgramming", true);
  SetChecked("CBVerifyEEPROM", true);
  SetByteEdit("EditLB", "0xFC");
  chip_.StartTrace();
  PressKey(Qt::Key_F4);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_TRUE(Logged("Flash memory verification succeded."));
  EXPECT_TRUE(Logged("EEPROM memory verification succeded."));
  EXPECT_EQ(FirstDifference(*chip_.Flash(), *LoadHex(Firmware("atmega328p_blink.hex"))), std::nullopt);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *LoadHex(Firmware("atmega328p_blink.eep.hex"))), std::nullopt);
  EXPECT_EQ(chip_.Show("lock"), "FC");

  // The order on the wire: fuse write, flash, EEPROM, lock bits.
  std::vector<int> order;
  for (const std::string& request : chip_.Requests()) {
    const int command = std::stoi(request.substr(0, 2), nullptr, 16);
    int step = -1;
    if (command == CMD_SPI_INSTRUCTION && order.empty()) step = 0;
    if (command == CMD_LOAD_FLASH_PAGE) step = 1;
    if (command == CMD_WRITE_EEPROM) step = 2;
    if (command == CMD_WRITE_LOCK) step = 3;
    if (step >= 0 && (order.empty() || order.back() != step)) order.push_back(step);
  }
  EXPECT_THAT(order, ElementsAre(0, 1, 2, 3));
}

TEST_F(WriteAllTest, AMissingFlashFileShowsItsErrorThenWritingFailedAndLeavesTheLockBits) {
  const std::string missing = Scratch("missing.hex");
  TypeInto("EdFlashFile", QString::fromStdString(missing));
  SetByteEdit("EditLB", "0xFC");
  PressKey(Qt::Key_F4);
  const std::vector<QString> boxes = dialogs_->MessageTexts();
  ASSERT_EQ(boxes.size(), 2U);
  EXPECT_TRUE(boxes[0].contains(QString::fromStdString(missing))) << boxes[0].toStdString();
  EXPECT_EQ(boxes[1], "Writing failed!");
  EXPECT_EQ(chip_.Show("lock"), "FF");
  ExpectWindowBackInUse();
}

class TwoFuseBytesWriteAllTest : public WriteAllTest {
 protected:
  void SetUp() override {
    OpenWindow();
    PressKey(Qt::Key_F5);
  }
  // An ATmega8 in the programmer instead of the fixture's chip; set before the window opens.
  VirtualChip atmega8_{"ATmega8"};
  ScopedEnv chip8_env_{"FLASHET_SIM_CHIP", atmega8_.folder()};
};

TEST_F(TwoFuseBytesWriteAllTest, ComparesOnlyTheTwoBytesTheDeviceHas) {
  ASSERT_EQ(Find<QListWidget>("LvDevices")->selectedItems().value(0)->text(), "ATmega8");
  SetByteEdit("EditFBLow", "0xE4");
  SetByteEdit("EditLB", "0xFC");
  PressKey(Qt::Key_F4);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_FALSE(Logged("Fuse bits verification failed!"));
  EXPECT_EQ(atmega8_.Show("fuses").substr(0, 2), "E4");
  EXPECT_EQ(atmega8_.Show("lock"), "FC");
}

}  // namespace
}  // namespace flashet::test
