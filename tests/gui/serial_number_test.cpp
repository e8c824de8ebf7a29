// The "Serial number" panel as a bench technician uses it: the number placed into every EEPROM
// write, least significant byte first, advanced and stored at once; the checks on leaving the
// edits; a number that would not fit the EEPROM refused before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/link.h"
#include "gui/reg_settings.h"
#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kAboveMemory = "Address points to memory above selected device's memory size.";

class SerialNumberTest : public MemoryWindowTest {
 protected:
  void SetUp() override {
    MemoryWindowTest::SetUp();
    SetChecked("CBSN", true);
  }
  void SelectByteCount(const QString& count) {
    auto* combo = Find<QComboBox>("CBSNnob");
    combo->setFocus(Qt::MouseFocusReason);
    for (int tries = 0; tries < 3 && combo->currentText() != count; ++tries) {
      QTest::keyClick(combo, count == "2" ? Qt::Key_Up : Qt::Key_Down);
    }
    ASSERT_EQ(combo->currentText(), count);
  }
  // Types into an edit and leaves it with Tab, as a user moves on to the next control.
  void TypeAndLeave(const char* edit, const QString& text) {
    TypeInto(edit, text);
    QTest::keyClick(Find<QWidget>(edit), Qt::Key_Tab);
  }
  QString Number() { return Find<QLineEdit>("EdSN")->text(); }
  // Empty when nothing was stored.
  std::string StoredNumber() { return gui::ReadStrSetting(62, ""); }
};

struct PlacingCase {
  std::string name;
  QString address;
  QString number;
  QString byte_count;
  std::vector<uint8_t> bytes;  // what lands at the address
  QString next;                // what the edit shows afterwards
  std::string stored;          // the counter afterwards; empty: `next`
};

class SerialNumberPlacingTest : public SerialNumberTest, public ::testing::WithParamInterface<PlacingCase> {};

TEST_P(SerialNumberPlacingTest, AnEEPROMWriteWithoutFileHoldsOnlyTheNumberAndAdvancesIt) {
  const PlacingCase& c = GetParam();
  TypeInto("EdSNAddress", c.address);
  TypeInto("EdSN", c.number);
  SelectByteCount(c.byte_count);
  dialogs_->messages.clear();
  chip_.StartTrace();
  Click("BtnWriteEEPROM");
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());

  TVTXHexFile expected;
  const int64_t address = c.address.toLongLong(nullptr, 16);
  for (size_t i = 0; i < c.bytes.size(); ++i) expected.SetByte(c.bytes[i], address + static_cast<int64_t>(i));
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), expected), std::nullopt);
  const int64_t end = address + static_cast<int64_t>(c.bytes.size());
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_EEPROM), (end + 31) / 32) << "the image held more than the number";
  EXPECT_EQ(Number(), c.next);
  EXPECT_EQ(StoredNumber(), c.stored.empty() ? c.next.toStdString() : c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, SerialNumberPlacingTest,
    ::testing::Values(PlacingCase{"FourBytesAt10", "10", "1234ABCD", "4", {0xCD, 0xAB, 0x34, 0x12}, "1234ABCE", ""},
                      PlacingCase{"TwoBytes", "0", "0000FFFF", "2", {0xFF, 0xFF}, "00010000", ""},
                      // The last number is issued once; none follows it.
                      PlacingCase{"TheLastNumber", "20", "FFFFFFFF", "4", {0xFF, 0xFF, 0xFF, 0xFF}, "FFFFFFFF",
                                  "100000000"},
                      PlacingCase{"ShortTextReadAsHex", "3FB", "a", "4", {0x0A, 0, 0, 0}, "0000000B", ""}),
    NameOfCase());

TEST_F(SerialNumberTest, TheNumberReplacesTheFilesBytesAndTheVerificationSeesIt) {
  const auto file = PatternImage(64, 5);
  TypeInto("EdEEPROMFile", QString::fromStdString(SaveImage(*file, "eeprom.hex")));
  SetChecked("CBVerifyEEPROM", true);
  TypeInto("EdSNAddress", "3E");
  TypeInto("EdSN", "00C0FFEE");
  Click("BtnWriteEEPROM");
  EXPECT_TRUE(Logged("EEPROM memory verification succeded."));
  auto expected = PatternImage(64, 5);
  expected->WriteValue(0x3E, 0x00C0FFEE, 4, 1024);
  EXPECT_EQ(FirstDifference(*chip_.EEPROM(), *expected), std::nullopt);
  EXPECT_EQ(expected->GetSize(), 0x42);
  Click("BtnWriteEEPROM");
  EXPECT_EQ(chip_.EEPROM()->GetByte(0x3E), 0xEF);
  EXPECT_EQ(Number(), "00C0FFF0");
}

TEST_F(SerialNumberTest, ANumberBeyondTheEEPROMIsRefusedNothingWrittenNothingAdvanced) {
  TypeInto("EdSNAddress", "3FC");
  TypeInto("EdSN", "00000100");
  dialogs_->messages.clear();
  chip_.StartTrace();
  Click("BtnWriteEEPROM");
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(kAboveMemory));
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_EEPROM), 0);
  EXPECT_EQ(Number(), "00000100");
  EXPECT_EQ(StoredNumber(), "");
  ExpectWindowBackInUse();

  // The last place that fits: the number ends one byte before the EEPROM's end.
  TypeInto("EdSNAddress", "3FB");
  Click("BtnWriteEEPROM");
  EXPECT_EQ(chip_.EEPROM()->GetByte(0x3FB), 0x00);
  EXPECT_EQ(chip_.EEPROM()->GetByte(0x3FC), 0x01);
  EXPECT_EQ(Number(), "00000101");
}

TEST_F(SerialNumberTest, TheAdvancedNumberIsStoredBeforeTheWriteStarts) {
  chip_.Fault("--timing", "usb");
  TypeInto("EdEEPROMFile", QString::fromStdString(SaveImage(*PatternImage(1024, 9), "eeprom.hex")));
  TypeInto("EdSN", "0000BEEF");
  // Looked at the first time the write pumps events, with the progress window up.
  std::string stored_during_write = "<not sampled>";
  QTimer sampler;
  sampler.setInterval(0);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (ShownProgressForm() == nullptr || stored_during_write != "<not sampled>") return;
    stored_during_write = StoredNumber();
  });
  sampler.start();
  Click("BtnWriteEEPROM");
  EXPECT_EQ(stored_during_write, "0000BEF0");
  EXPECT_EQ(StoredNumber(), "0000BEF0");
}

// Only its low bytes would reach the chip, and they may be a number already on another.
TEST_F(SerialNumberTest, ANumberTwoBytesCannotHoldIsRefusedBeforeTheWrite) {
  TypeInto("EdSNAddress", "41");
  TypeInto("EdSN", "00012345");
  SelectByteCount("2");
  dialogs_->messages.clear();
  chip_.StartTrace();
  Click("BtnWriteEEPROM");
  EXPECT_THAT(dialogs_->MessageTexts(),
              ElementsAre("Serial number 00012345 exceeds FFFF, the largest value the serial number can hold."));
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_EEPROM), 0);
  EXPECT_EQ(StoredNumber(), "");
  ExpectWindowBackInUse();
}

// Write all claims the number before its first step: a number the store refuses leaves the chip
// as it was, fuses included.
TEST_F(SerialNumberTest, WriteAllClaimsTheNumberBeforeTheChipChanges) {
  gui::WriteStrSetting(62, "00000105");
  TypeInto("EdSNAddress", "10");
  TypeInto("EdSN", "00000100");
  dialogs_->messages.clear();
  chip_.StartTrace();
  PressKey(Qt::Key_F4);
  EXPECT_THAT(dialogs_->MessageTexts(),
              ElementsAre("Serial number 00000100 is not above the numbers already issued; the next unused "
                          "number is 00000105.",
                          "Writing failed!"));
  EXPECT_THAT(chip_.Requests(), IsEmpty()) << "nothing reached the programmer";
  EXPECT_EQ(StoredNumber(), "00000105");
  ExpectWindowBackInUse();
}

TEST_F(SerialNumberTest, AnEmptyNumberStopsTheWriteWithTheConversionError) {
  TypeInto("EdSN", "");
  dialogs_->messages.clear();
  chip_.StartTrace();
  Click("BtnWriteEEPROM");
  // Once on leaving the edit for the button, once for the write.
  EXPECT_THAT(dialogs_->MessageTexts(), ::testing::Each(QString("'' is not a valid integer value")));
  EXPECT_THAT(dialogs_->MessageTexts(), ::testing::Not(IsEmpty()));
  EXPECT_EQ(chip_.CountRequests(CMD_WRITE_EEPROM), 0);
  ExpectWindowBackInUse();
}

TEST_F(SerialNumberTest, LeavingTheAddressChecksItAgainstTheEEPROMWhicheverMemoryIsChosen) {
  ClickDevice("ATmega8");  // 512 bytes of EEPROM, 8 KB of flash
  EXPECT_TRUE(Find<QRadioButton>("RBSNFlash")->isChecked());
  dialogs_->messages.clear();
  TypeAndLeave("EdSNAddress", "1FB");
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  TypeAndLeave("EdSNAddress", "1FC");
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(kAboveMemory));
  EXPECT_EQ(Find<QLineEdit>("EdSNAddress")->text(), "1FC");  // kept as typed
  // Inside the flash, beyond the EEPROM: the number could never be placed there.
  TypeAndLeave("EdSNAddress", "1000");
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(kAboveMemory, kAboveMemory));
  EXPECT_TRUE(Find<QRadioButton>("RBSNFlash")->isChecked());

  // Fewer bytes fit further up; leaving the byte count checks too.
  dialogs_->messages.clear();
  TypeInto("EdSNAddress", "1FD");
  SelectByteCount("2");  // focus leaves the address while four bytes are chosen
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(kAboveMemory));
  dialogs_->messages.clear();
  QTest::keyClick(Find<QWidget>("CBSNnob"), Qt::Key_Tab);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  TypeInto("EdSNAddress", "1FE");
  Find<QWidget>("CBSNnob")->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(Find<QWidget>("CBSNnob"), Qt::Key_Tab);
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(kAboveMemory, kAboveMemory));
}

TEST_F(SerialNumberTest, LeavingTheNumberWarnsWhenTwoBytesCannotHoldIt) {
  SelectByteCount("2");
  dialogs_->messages.clear();
  TypeAndLeave("EdSN", "FFFF");
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  TypeAndLeave("EdSN", "10000");
  EXPECT_THAT(dialogs_->MessageTexts(),
              ElementsAre("Serial number value exceedes 65535. Most significant bits will be lost!"));
  EXPECT_EQ(Number(), "10000");
  SelectByteCount("4");
  dialogs_->messages.clear();
  TypeAndLeave("EdSN", "FFFFFFFF");
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
}

TEST_F(SerialNumberTest, TheEditsTakeHexDigitsOnlyAndMarkTheProject) {
  window().ShowProjectInCaption("bench.fpr");
  TypeInto("EdSN", "12");
  auto* number = Find<QLineEdit>("EdSN");
  QTest::keyClick(number, Qt::Key_Minus);
  QTest::keyClicks(number, "g-Z3");
  EXPECT_EQ(number->text(), "123");
  EXPECT_TRUE(window().windowTitle().endsWith("bench.fpr*"));
  auto* address = Find<QLineEdit>("EdSNAddress");
  TypeInto("EdSNAddress", "-1f");
  EXPECT_EQ(address->text(), "1f");
  EXPECT_EQ(address->maxLength(), 6);
  EXPECT_EQ(number->maxLength(), 8);
}

TEST_F(SerialNumberTest, TheSwitchEnablesTheControls) {
  for (const char* name : {"EdSNAddress", "EdSN", "CBSNnob"}) EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;
  SetChecked("CBSN", false);
  for (const char* name : {"EdSNAddress", "EdSN", "CBSNnob"}) EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
  // Off: an EEPROM write places no number.
  TypeInto("EdEEPROMFile", QString::fromStdString(SaveImage(*PatternImage(8), "eeprom.hex")));
  Click("BtnWriteEEPROM");
  EXPECT_EQ(Number(), "0");
  EXPECT_EQ(StoredNumber(), "");
}

}  // namespace
}  // namespace flashet::test
