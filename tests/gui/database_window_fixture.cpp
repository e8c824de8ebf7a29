/*
 * Drives two station windows inside one test process, against one database server and one set of
 * account settings. The constructor writes the serial-number settings and SetUp starts the server
 * and creates the counter, so both are in place before Open builds a window. Open identifies the
 * chip, WriteAll then clicks the button and reads the number back from the chip's EEPROM, and
 * Close destroys the window. Because the windows share the process environment, the chip folder
 * and the station name are set only for the length of the call that needs them.
 */
#include "tests/gui/database_window_fixture.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "core/production/postgres/open_postgres_store.h"
#include "gui/reg_settings.h"
#include "platform/registry.h"
#include "tests/gui/support/qt_printers.h"

namespace flashet::test {

DatabaseWindowTest::DatabaseWindowTest() {
  gui::WriteBoolSetting(60, true);
  gui::WriteStrSetting(61, "10");
  // The account's own counter, far from the database's numbers: a number taken from it shows.
  gui::WriteStrSetting(62, "00000050");
  gui::WriteIntSetting(63, 1);
}

void DatabaseWindowTest::SetUp() {
  // The skip returns from SetUp at once, so server_ stays null; the test body does not run either,
  // and nothing dereferences it.
  if (!PostgresServer::Binaries()) GTEST_SKIP() << "the PostgreSQL server is not installed";
  server_ = std::make_unique<PostgresServer>();
  ASSERT_TRUE(OpenPostgresStore(server_->conninfo(), kDatabaseWindowProduct, state_.file("spool.csv"))
                  ->CreateCounter(0x100, 0x1FF));
}

void DatabaseWindowTest::NameTheDatabase() const {
  const RegistryKey key = RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey);
  key.WriteString("ProductionStore", server_->conninfo());
  key.WriteString("Product", kDatabaseWindowProduct);
}

// Only the database entry is deleted; the product name stays in the settings.
void DatabaseWindowTest::ForgetTheDatabase() const {
  RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey).DeleteValue("ProductionStore");
}

std::string DatabaseWindowTest::DatabaseDescription() const {
  return OpenPostgresStore(server_->conninfo(), kDatabaseWindowProduct, state_.file("spool.csv"))
      ->DescribeDatabase();
}

void DatabaseWindowTest::Open(Station& station) {
  const ScopedEnv chip("FLASHET_SIM_CHIP", station.chip.folder());
  // The window owns its ScriptedDialogs, but the script behind it is shared with the station, so a
  // test can still read the messages the window showed.
  station.window = std::make_unique<gui::TForm1>(
      std::make_unique<ScriptedDialogs>(station.dialogs),
      std::make_unique<gui::RegistryWindowSettings>(gui::SerialNumberSettings::kIncluded));
  station.window->show();
  Activate(station);
  // Identify: the device and the fuse and lock edits follow the chip.
  QTest::keyClick(station.window.get(), Qt::Key_F5);
  ASSERT_EQ(station.chip.Show("lock"), "FF");
}

void DatabaseWindowTest::Activate(Station& station) {
  station.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(station.window.get())) << station.name << " never became active";
}

void DatabaseWindowTest::ComeBackTo(Station& station) {
  // Another window has to take the activation first; if the station's window were still active,
  // Activate would cause no change of activation to react to.
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  Activate(station);
}

uint32_t DatabaseWindowTest::WriteAll(Station& station) {
  // Both variables must cover the click, since the other station's window lives in the same
  // process and would otherwise share this chip and name.
  const ScopedEnv chip("FLASHET_SIM_CHIP", station.chip.folder());
  const ScopedEnv name("FLASHET_STATION", station.name);
  Activate(station);
  QTest::mouseClick(station.window->findChild<QWidget*>("BtnWriteAll"), Qt::LeftButton);
  EXPECT_THAT(station.dialogs->MessageTexts(), ::testing::IsEmpty()) << station.name;
  const auto eeprom = station.chip.EEPROM();
  uint32_t number = 0;
  // The bytes lie least significant first, so the loop starts at the highest address. For 00 01 00
  // 00 the value goes 0, 0, 1 and ends as 0x100.
  for (int byte = 3; byte >= 0; --byte) {
    number = (number << 8) | eeprom->GetByte(kDatabaseWindowNumberAddress + byte);
  }
  return number;
}

void DatabaseWindowTest::Close(Station& station) {
  station.window->close();
  // Events left over from closing are handled while the window object still exists; the reset
  // below destroys it.
  QApplication::processEvents();
  station.window.reset();
}

QLabel& DatabaseWindowTest::SourceLine(Station& station) {
  auto* line = station.window->findChild<QLabel*>("LblSNSource");
  // The method returns a reference, so a missing label has to end the test by an exception.
  if (line == nullptr) throw std::runtime_error("the serial-number panel has no source line");
  return *line;
}

}  // namespace flashet::test

namespace flashet::test {

void DatabaseWindowTest::SaveScreenshot(Station& station, const QString& name) {
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(station.window->grab().toImage().save(folder + "/" + name)) << name.toStdString();
}

}  // namespace flashet::test
