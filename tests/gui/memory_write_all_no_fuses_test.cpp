// Write all on a device whose description has no fuse bytes (a data file written for it, since
// the shipped database has none): nothing to write there, so the run goes on with flash, EEPROM
// and lock bits and ends without "Writing failed!". A program of its own, because the device
// database is loaded once per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <filesystem>

#include "core/link.h"
#include "tests/gui/memory_test_fixture.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using ::testing::IsEmpty;

constexpr const char* kDevices = "tests/gui/memory_no_fuse_devices.xml";

// An install folder whose database is the data file above, beside the virtual programmer.
std::string NoFuseInstall(const TempDir& folder) {
  std::filesystem::create_directories(folder.path() / "AVR");
  std::filesystem::copy_file(SourceFile(kDevices), folder.path() / "AVR" / "devices.xml");
  std::filesystem::create_directory_symlink(std::filesystem::path(SimLibPath()) / "hidport",
                                            folder.path() / "hidport");
  return folder.path().string() + "/";
}

class NoFuseWriteAllTest : public MemoryWindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    PressKey(Qt::Key_F5);
    ASSERT_EQ(Find<QListWidget>("LvDevices")->selectedItems().value(0)->text(), "TESTNOFUSES");
  }
  TempDir install_folder_;
  ScopedEnv install_env_{"FLASHET_LIBPATH", NoFuseInstall(install_folder_)};
  VirtualChip no_fuses_{"TESTNOFUSES", SourceFile(kDevices)};
  ScopedEnv no_fuse_chip_env_{"FLASHET_SIM_CHIP", no_fuses_.folder()};
};

TEST_F(NoFuseWriteAllTest, GoesOnWithTheMemoriesAndTheLockBits) {
  TypeInto("EdFlashFile", QString::fromStdString(Firmware("atmega328p_blink.hex")));
  TypeInto("EdEEPROMFile", QString::fromStdString(Firmware("atmega328p_blink.eep.hex")));
  SetChecked("CBVerifyFlashAfterProgramming", true);
  TypeInto("EditLB", "0xFC");
  QTest::keyClick(Find<QWidget>("EditLB"), Qt::Key_Tab);
  no_fuses_.StartTrace();
  PressKey(Qt::Key_F4);
  EXPECT_THAT(dialogs_->MessageTexts(), IsEmpty());
  EXPECT_TRUE(Logged("Flash memory verification succeded."));
  EXPECT_EQ(FirstDifference(*no_fuses_.Flash(), *LoadHex(Firmware("atmega328p_blink.hex"))), std::nullopt);
  EXPECT_EQ(FirstDifference(*no_fuses_.EEPROM(), *LoadHex(Firmware("atmega328p_blink.eep.hex"))), std::nullopt);
  EXPECT_EQ(no_fuses_.Show("lock"), "FC");
  ExpectWindowBackInUse();
}

}  // namespace
}  // namespace flashet::test
