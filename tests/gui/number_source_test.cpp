// The serial-number panel says where its numbers come from: this account's counter, or the
// line's database with its product and this station; and it follows the store the settings
// name as the user comes back to the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <string>

#include "gui/reg_settings.h"
#include "platform/registry.h"
#include "tests/gui/database_window_fixture.h"
#include "tests/gui/support/qt_printers.h"

namespace flashet::test {
namespace {

class NumberSourceTest : public DatabaseWindowTest {
 protected:
  // The line shows as much of `shown` as the panel holds, beside CBSN's text and inside the
  // panel; its tooltip names `source` whole.
  void ExpectSource(const std::string& shown, const std::string& source) {
    QLabel& line = SourceLine(a_);
    EXPECT_EQ(line.toolTip().toStdString(), "Serial numbers come from " + source + ".");
    std::string text = line.text().toStdString();
    const std::string ellipsis = "\u2026";
    if (text != shown && text.ends_with(ellipsis)) text.resize(text.size() - ellipsis.size());
    EXPECT_TRUE(shown.starts_with(text) && text.size() >= shown.size() / 2) << text;
    EXPECT_TRUE(line.isVisible());
    const auto* enabled = a_.window->findChild<QCheckBox*>("CBSN");
    EXPECT_GE(line.x(), enabled->x() + enabled->sizeHint().width()) << "over CBSN's text";
    EXPECT_LE(line.geometry().right(), line.parentWidget()->width()) << "past the panel";
  }
  void ExpectAccount() { ExpectSource("This account's counter", "this account's counter"); }
  void ExpectDatabase(const std::string& station) {
    ExpectSource(std::string("Database: ") + kDatabaseWindowProduct + ", " + station,
                 DatabaseDescription() + ", product " + kDatabaseWindowProduct + ", station " + station);
  }
};

TEST_F(NumberSourceTest, TheAccountsCounterIsNamedWithoutAStation) {
  const ScopedEnv station("FLASHET_STATION", "bench-7");
  Open(a_);
  ExpectAccount();
  SaveScreenshot(a_, "serial-number-source-account.png");
}

TEST_F(NumberSourceTest, TheDatabaseIsNamedWithItsProductAndThisStation) {
  const ScopedEnv station("FLASHET_STATION", "bench-7");
  NameTheDatabase();
  Open(a_);
  ExpectDatabase("bench-7");
  SaveScreenshot(a_, "serial-number-source-database.png");
}

TEST_F(NumberSourceTest, ComingBackToTheWindowShowsTheStoreTheSettingsNameNow) {
  const ScopedEnv station("FLASHET_STATION", "bench-7");
  Open(a_);
  ExpectAccount();
  NameTheDatabase();
  ComeBackTo(a_);
  ExpectDatabase("bench-7");
  EXPECT_EQ(WriteAll(a_), 0x100u) << "the number comes from where the line says";
  ForgetTheDatabase();
  ComeBackTo(a_);
  ExpectAccount();
  EXPECT_EQ(WriteAll(a_), 0x50u);
}

// A store the window cannot open says why on the line (a write then refuses with the same text).
TEST_F(NumberSourceTest, AStoreThatCannotBeOpenedSaysWhy) {
  RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey)
      .WriteString("ProductionStore", server_->conninfo() + " password=secret");
  Open(a_);
  EXPECT_EQ(SourceLine(a_).toolTip(),
            "The production store's connection string carries a password; keep it in ~/.pgpass, "
            "PGPASSFILE or a service file instead.");
}

}  // namespace
}  // namespace flashet::test
