// The window's production record: with "ProductionLog" naming a file, Write flash, Write EEPROM,
// Chip erase (F8) and Write all (F4) each append one record, successful or failed, that an
// independent CSV reader takes whole; a record that cannot be written shows an error box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

#include "gui/production_log.h"
#include "gui/reg_settings.h"
#include "platform/registry.h"
#include "tests/cmd/production_log_reader.h"
#include "tests/gui/memory_test_fixture.h"

namespace flashet::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

class ProductionLogWindowTest : public MemoryWindowTest {
 protected:
  void SetLog(const std::string& file) {
    RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey)
        .WriteString(gui::kProductionLogValue, file);
  }
  // A shortcut reaches only the active window; after a progress window the main window is
  // made active again first, as a user's click on it would.
  void PressShortcut(Qt::Key key) {
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    PressKey(key);
  }
};

TEST_F(ProductionLogWindowTest, EachOperationAppendsOneRecord) {
  const std::string log = Scratch("production.csv");
  SetLog(log);
  const std::string flash = Firmware("atmega328p_blink.hex");
  const std::string eeprom = Firmware("atmega328p_blink.eep.hex");
  TypeInto("EdFlashFile", QString::fromStdString(flash));
  TypeInto("EdEEPROMFile", QString::fromStdString(eeprom));
  SetChecked("CBEraseFlashBeforeProgramming", true);
  SetChecked("CBVerifyFlashAfterProgramming", true);
  SetChecked("CBVerifyEEPROM", false);

  Click("BtnWriteFlash");
  Click("BtnWriteEEPROM");
  PressShortcut(Qt::Key_F8);
  PressShortcut(Qt::Key_F4);
  TypeInto("EdFlashFile", QString::fromStdString(Scratch("missing.hex")));
  Click("BtnWriteFlash");  // the file's error box, and a failed record
  ExpectWindowBackInUse();

  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 5U);
  struct Expected {
    const char* operations;
    const char* result;
  };
  const std::vector<Expected> expected = {
      {"erase+flash+verify", "ok"},
      {"eeprom", "ok"},
      {"erase", "ok"},
      {"fuses+erase+flash+verify+eeprom+lock", "ok"},
      {"erase+flash+verify", "failed"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at("program"), "FlashetGUI");
    EXPECT_EQ(rows[i].at("device"), "ATmega328P");
    EXPECT_EQ(rows[i].at("operations"), expected[i].operations);
    EXPECT_EQ(rows[i].at("result"), expected[i].result);
  }
  EXPECT_EQ(rows[0].at("flash_file"), flash);
  EXPECT_EQ(rows[0].at("flash_sha256"), Sha256SumOf(flash));
  EXPECT_EQ(rows[1].at("eeprom_sha256"), Sha256SumOf(eeprom));
  EXPECT_EQ(rows[3].at("flash_sha256"), Sha256SumOf(flash));
  EXPECT_EQ(rows[3].at("eeprom_sha256"), Sha256SumOf(eeprom));
  EXPECT_EQ(rows[4].at("flash_sha256"), "");
  ASSERT_EQ(dialogs_->MessageTexts().size(), 1U);
  EXPECT_EQ(rows[4].at("message"), dialogs_->MessageTexts()[0].toStdString());
}

// Each record carries the number its write stamped into the chip, whichever operation wrote it.
TEST_F(ProductionLogWindowTest, WritesWithTheSerialNumberOnRecordTheNumbersStamped) {
  const std::string log = Scratch("production.csv");
  SetLog(log);
  SetChecked("CBSN", true);
  TypeInto("EdSNAddress", "10");
  TypeInto("EdSN", "00000100");
  PressShortcut(Qt::Key_F4);
  PressShortcut(Qt::Key_F4);
  Click("BtnWriteEEPROM");
  const std::unique_ptr<TVTXHexFile> eeprom = chip_.EEPROM();
  EXPECT_EQ(eeprom->GetByte(0x10), 0x02);
  EXPECT_EQ(eeprom->GetByte(0x11), 0x01);
  PressShortcut(Qt::Key_F8);  // stamps nothing
  ExpectWindowBackInUse();
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  const std::vector<RecordRow> rows = ReadProductionLog(log);
  ASSERT_EQ(rows.size(), 4U);
  const std::vector<std::string> serials = {"00000100", "00000101", "00000102", ""};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at("serial_number"), serials[i]);
    EXPECT_EQ(rows[i].at("result"), "ok");
  }
}

TEST_F(ProductionLogWindowTest, ARecordThatCannotBeWrittenShowsAnErrorBox) {
  SetLog("/dev/full");
  PressKey(Qt::Key_F8);
  EXPECT_THAT(dialogs_->MessageTexts(),
              Contains(QString("Production record could not be written to '/dev/full': No space "
                               "left on device.")));
  EXPECT_TRUE(Logged("Chip erased."));
  ExpectWindowBackInUse();
}

TEST_F(ProductionLogWindowTest, WithoutTheValueNothingIsWritten) {
  PressKey(Qt::Key_F8);
  EXPECT_TRUE(Logged("Chip erased."));
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_EQ(gui::ProductionLogFile(), "");
}

}  // namespace
}  // namespace flashet::test
