// The window's settings in a private registry store: what a first start shows, what a close
// and a new window give back, how odd stored values are read, the library-hosted window's
// option to leave the serial number alone, and a store that cannot be written at closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/device_database.h"
#include "gui/window_settings.h"
#include "platform/registry.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using gui::SerialNumberSettings;

// Fixture for tests that run one window against the registry store. A test seeds values through
// Store(), opens the window with OpenWithStore(), reads or drives its widgets by object name,
// closes it and checks the store with StoredInt() and StoredText(). Seeding has to come before the
// window opens and checking after it closes, since those are the moments under test. Restart()
// joins closing and opening for tests that follow a value through both.
class WindowSettingsTest : public WindowTest {
 protected:
  // Builds the window with a real RegistryWindowSettings, and with scripted dialogs whose boxes
  // the tests read back from dialogs_->messages. `serial` chooses whether the serial number
  // settings take part.
  gui::TForm1& OpenWithStore(SerialNumberSettings serial = SerialNumberSettings::kIncluded) {
    window_ = std::make_unique<gui::TForm1>(std::make_unique<ScriptedDialogs>(dialogs_),
                                            std::make_unique<gui::RegistryWindowSettings>(serial));
    window_->show();
    window_->activateWindow();
    // The key presses and focus checks in the tests need an active window, so nothing is sent
    // before activation has happened.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }
  // Closes the window (storing its settings) and builds a new one, as a restart does.
  gui::TForm1& Restart(SerialNumberSettings serial = SerialNumberSettings::kIncluded) {
    CloseWindow();
    // The old window has to go first: the assignment in OpenWithStore() constructs the new window
    // before it destroys the one held, so two would be alive at once.
    window_.reset();
    return OpenWithStore(serial);
  }

  static RegistryKey Store() {
    return RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey);
  }
  // An empty optional means no such value, which differs from a stored 0 or "". The first start
  // test relies on that for setting 62.
  static std::optional<int32_t> StoredInt(int number) { return Store().ReadInteger(gui::SettingValueName(number)); }
  static std::optional<std::string> StoredText(int number) { return Store().ReadString(gui::SettingValueName(number)); }

  QString Text(const char* edit) { return Find<QLineEdit>(edit)->text(); }
  QString Choice(const char* combo) { return Find<QComboBox>(combo)->currentText(); }
  bool Checked(const char* button) { return Find<QAbstractButton>(button)->isChecked(); }
  // Goes by the selection, not the current row, so a list with nothing selected gives an empty
  // string.
  QString SelectedDevice() {
    const QList<QListWidgetItem*> selected = Find<QListWidget>("LvDevices")->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
  }
  // Counts the clock commands in the chip's trace. rfind with position 0 matches only at the start
  // of a line. The trace has to be started before the window opens, or a command sent while
  // restoring would be missed.
  int ClockRequests() {
    int requests = 0;
    for (const std::string& line : chip_.TraceLines()) requests += line.rfind("> 00 11 ", 0) == 0 ? 1 : 0;
    return requests;
  }
};

TEST_F(WindowSettingsTest, FirstStartShowsTheDefaultsAndClosingStoresThemWithTheirTypes) {
  chip_.StartTrace();
  OpenWithStore();
  EXPECT_EQ(Choice("CBFreq"), "100 kHz");
  EXPECT_EQ(Choice("CBSNnob"), "2");
  EXPECT_EQ(Find<QListWidget>("LvDevices")->currentRow(), 0);
  EXPECT_EQ(SelectedDevice(), Find<QListWidget>("LvDevices")->item(0)->text());
  EXPECT_EQ(Text("EdSN"), "");
  EXPECT_EQ(Text("EdSNAddress"), "");
  EXPECT_TRUE(Checked("RBSNFlash"));
  EXPECT_FALSE(Checked("RBSNEEPROM"));
  EXPECT_FALSE(Checked("CBSN"));
  EXPECT_FALSE(Find<QLineEdit>("EdSN")->isEnabled()) << "serial controls follow CBSN";
  for (const char* box : {"CBEraseFlashBeforeProgramming", "CBVerifyFlashAfterProgramming", "CBVerifyEEPROM"}) {
    EXPECT_FALSE(Checked(box)) << box;
  }
  EXPECT_EQ(ClockRequests(), 0) << "restoring the clock choice must not send it";
  EXPECT_EQ(window().windowTitle(), window().BaseCaption());

  CloseWindow();
  struct Stored {
    int number;
    int32_t value;
  };
  // The values mirror the widgets checked above: 21 holds the index of "100 kHz", which is 3, 50
  // the first device row, 63 the index of "2", and 64 and 65 the Flash and EEPROM radio buttons.
  for (const Stored& stored : {Stored{1, 0}, Stored{2, 0}, Stored{3, 0}, Stored{21, 3}, Stored{50, 0},
                               Stored{60, 0}, Stored{63, 0}, Stored{64, 1}, Stored{65, 0}}) {
    EXPECT_EQ(StoredInt(stored.number), stored.value) << "GUISetting" << stored.number;
  }
  // An empty edit is stored as an empty text, so these three values must exist after closing
  // rather than be absent.
  for (const int number : {41, 42, 61}) EXPECT_EQ(StoredText(number), "") << "GUISetting" << number;
  EXPECT_EQ(StoredText(62), std::nullopt) << "no number set here: the shared counter is not the window's to store";
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(WindowSettingsTest, ARestartGivesBackEverySettingTheUserChanged) {
  // LibPath lies under the same key as the window's settings, so a close that rewrote the whole
  // key would lose it.
  Store().WriteString("LibPath", "/opt/flashet");
  chip_.StartTrace();
  OpenWithStore();
  ClickListEntry(*Find<QListWidget>("LvDevices"), "ATtiny85");
  TypeInto(*Find<QLineEdit>("EdFlashFile"), "/work/firmware & more/main.hex");
  TypeInto(*Find<QLineEdit>("EdEEPROMFile"), "data.eep");
  PressSpace(*Find<QCheckBox>("CBEraseFlashBeforeProgramming"));
  PressSpace(*Find<QCheckBox>("CBVerifyEEPROM"));
  QTest::keyClick(Find<QComboBox>("CBFreq"), Qt::Key_Down);  // 280 kHz
  // Comes before the serial number entries because those controls are disabled until CBSN is
  // checked, and disabled widgets take no typed keys.
  PressSpace(*Find<QCheckBox>("CBSN"));
  TypeInto(*Find<QLineEdit>("EdSNAddress"), "1F0");
  TypeInto(*Find<QLineEdit>("EdSN"), "1000");
  QTest::keyClick(Find<QComboBox>("CBSNnob"), Qt::Key_Down);  // 4
  Find<QRadioButton>("RBSNEEPROM")->click();
  // Programming advances the serial number in its edit; closing stores what the edit holds.
  Find<QLineEdit>("EdSN")->setText("1003");
  ASSERT_EQ(Choice("CBFreq"), "280 kHz");
  ASSERT_EQ(Choice("CBSNnob"), "4");

  Restart();
  EXPECT_EQ(SelectedDevice(), "ATtiny85");
  EXPECT_EQ(GetDeviceName(), "ATtiny85") << "the restored selection makes the device current";
  EXPECT_EQ(Text("EdFlashFile"), "/work/firmware & more/main.hex");
  EXPECT_EQ(Text("EdEEPROMFile"), "data.eep");
  EXPECT_TRUE(Checked("CBEraseFlashBeforeProgramming"));
  EXPECT_FALSE(Checked("CBVerifyFlashAfterProgramming"));
  EXPECT_TRUE(Checked("CBVerifyEEPROM"));
  EXPECT_EQ(Choice("CBFreq"), "280 kHz");
  EXPECT_TRUE(Checked("CBSN"));
  EXPECT_EQ(Text("EdSNAddress"), "1F0");
  EXPECT_EQ(Text("EdSN"), "1003");
  EXPECT_EQ(Choice("CBSNnob"), "4");
  EXPECT_TRUE(Checked("RBSNEEPROM"));
  EXPECT_FALSE(Checked("RBSNFlash"));
  EXPECT_TRUE(Find<QLineEdit>("EdSN")->isEnabled()) << "serial controls follow the restored CBSN";
  EXPECT_EQ(window().windowTitle(), window().BaseCaption()) << "restoring marks nothing modified";
  // The trace runs across both windows, so the total covers two restores and one key press. A
  // restore that sent its clock would make it 2 or more.
  EXPECT_EQ(ClockRequests(), 1) << "only the user's change sent a clock";
  EXPECT_EQ(Store().ReadString("LibPath"), "/opt/flashet") << "the window never touches LibPath";
  EXPECT_TRUE(dialogs_->messages.empty());
}

// The three check boxes of the memory panels, each with its own setting number: seeded with
// only one of them on, only its own box is checked, and closing stores each back to its own.
TEST_F(WindowSettingsTest, EachMemoryCheckBoxRestoresAndStoresItsOwnSetting) {
  struct CheckBoxSetting {
    int number;
    const char* box;
  };
  const CheckBoxSetting kBoxes[] = {{1, "CBEraseFlashBeforeProgramming"},
                                    {2, "CBVerifyFlashAfterProgramming"},
                                    {3, "CBVerifyEEPROM"}};
  for (const CheckBoxSetting& on : kBoxes) {
    SCOPED_TRACE(on.box);
    for (const CheckBoxSetting& box : kBoxes) {
      // For the pass with setting 2 on, the store holds 0, 1, 0 for settings 1, 2, 3. Two boxes
      // with swapped numbers would then show the check mark on the wrong one.
      Store().WriteInteger(gui::SettingValueName(box.number), box.number == on.number ? 1 : 0);
    }
    OpenWithStore();
    for (const CheckBoxSetting& box : kBoxes) EXPECT_EQ(Checked(box.box), box.number == on.number) << box.box;
    // Overwritten before closing, so a value that closing leaves unwritten shows too.
    Store().WriteInteger(gui::SettingValueName(on.number), 7);
    CloseWindow();
    for (const CheckBoxSetting& box : kBoxes) {
      EXPECT_EQ(StoredInt(box.number), box.number == on.number ? 1 : 0) << "GUISetting" << box.number;
    }
    window_.reset();
  }
}

TEST_F(WindowSettingsTest, OddStoredValuesGiveDefaultsOrTheFirstDevice) {
  Store().WriteString("GUISetting21", "5");   // a text where an integer belongs
  Store().WriteInteger("GUISetting41", 12);   // an integer where a text belongs
  // 64 and 65 hold the two radio buttons separately. With a text in 64, the integer 1 in 65
  // decides, and EEPROM is chosen.
  Store().WriteString("GUISetting64", "1");
  Store().WriteInteger("GUISetting65", 1);
  Store().WriteInteger("GUISetting50", 100000);  // the database shrank below it
  OpenWithStore();
  EXPECT_EQ(Choice("CBFreq"), "100 kHz");
  EXPECT_EQ(Text("EdFlashFile"), "");
  EXPECT_TRUE(Checked("RBSNEEPROM"));
  EXPECT_EQ(SelectedDevice(), Find<QListWidget>("LvDevices")->item(0)->text());
  // The fallback to the first row must also make that device current, not merely highlight it in
  // the list.
  EXPECT_EQ(QString::fromStdString(GetDeviceName()), SelectedDevice());
}

TEST_F(WindowSettingsTest, AStoredIspClockOutOfRangeFallsBackTo100kHzAndSaysSo) {
  // One value beyond the end of the clock list and one below its start.
  for (const int stored : {9, -1}) {
    SCOPED_TRACE(stored);
    Store().WriteInteger("GUISetting21", stored);
    OpenWithStore();
    EXPECT_EQ(Choice("CBFreq"), "100 kHz");
    EXPECT_THAT(LogTexts(window()),
                ::testing::Contains("There is no ISP clock number " + QString::number(stored) + "; 100 kHz is used instead."));
    CloseWindow();
    // Closing replaces the bad number with the index of the fallback, 3 for 100 kHz.
    EXPECT_EQ(StoredInt(21), 3);
    window_.reset();
  }
}

TEST_F(WindowSettingsTest, ADamagedStoreIsSetAsideWithItsBytesAndClosingStoresNormally) {
  const std::string store = RegistryHiveFile(RegistryRoot::kCurrentUser);
  const char bytes[] = "\x00\x01 binary \xff garbage\n";
  // The bytes start with a NUL, so a string built from the pointer alone would be empty. The
  // length is given instead, less the terminator that sizeof counts.
  const std::string garbage(bytes, sizeof bytes - 1);
  // Nothing has written to the store yet in this test, so its directory may not exist and the
  // stream below would fail to open.
  std::filesystem::create_directories(std::filesystem::path(store).parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the window reads it.
  std::ofstream(store, std::ios::binary) << garbage;
  OpenWithStore();
  ASSERT_EQ(dialogs_->messages.size(), 1u) << "told once, in one box";
  const QString text = dialogs_->messages[0].text;
  EXPECT_TRUE(text.contains(QString::fromStdString(store))) << text.toStdString();
  std::string aside;
  // The test knows only the beginning of the name given to the damaged file, so it looks for that
  // prefix beside the store.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(store).parent_path())) {
    if (entry.path().filename().string().rfind("user.reg.damaged-", 0) == 0) aside = entry.path().string();
  }
  ASSERT_FALSE(aside.empty()) << "nothing was set aside";
  EXPECT_TRUE(text.contains(QString::fromStdString(aside))) << text.toStdString();
  std::ifstream kept(aside, std::ios::binary);
  std::ostringstream kept_bytes;
  kept_bytes << kept.rdbuf();
  EXPECT_EQ(kept_bytes.str(), garbage) << "the bytes are kept";
  EXPECT_EQ(Choice("CBFreq"), "100 kHz");
  QTest::keyClick(Find<QComboBox>("CBFreq"), Qt::Key_Down);  // 280 kHz
  CloseWindow();
  EXPECT_EQ(dialogs_->messages.size(), 1u) << "closing showed a box";
  // One step down from index 3 gives 4, so the change reached a fresh store after the damaged one
  // was moved away.
  EXPECT_EQ(StoredInt(21), 4);
}

// An emptied serial edit with the focus: the close goes through at the first request, without a
// box, and the store keeps the last valid values.
TEST_F(WindowSettingsTest, ClosingWithAnEmptiedSerialEditClosesAndKeepsTheLastValidValues) {
  Store().WriteInteger("GUISetting60", 1);
  Store().WriteString("GUISetting61", "10");
  Store().WriteString("GUISetting62", "0000ABCD");
  OpenWithStore();
  auto* edit = Find<QLineEdit>("EdSN");
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  ASSERT_EQ(edit->text(), "");
  ASSERT_TRUE(edit->hasFocus());
  // close() returns false when the window refuses the request, so this checks the very first
  // attempt.
  EXPECT_TRUE(window().close()) << "the close was cancelled";
  QApplication::processEvents();
  EXPECT_FALSE(window().isVisible());
  // The streamed text is evaluated only when the expectation fails, so messages[0] is not read
  // from an empty list.
  EXPECT_TRUE(dialogs_->messages.empty()) << dialogs_->messages[0].text.toStdString();
  EXPECT_EQ(StoredText(61), "10");
  EXPECT_EQ(StoredText(62), "0000ABCD");
}

TEST_F(WindowSettingsTest, AStoredNoSelectionRestoresNoSelectionAndIsStoredAgain) {
  // -1 is a valid value meaning no selection. It must not fall back to the first device as the too
  // large 100000 does.
  Store().WriteInteger("GUISetting50", -1);
  OpenWithStore();
  EXPECT_EQ(SelectedDevice(), "");
  CloseWindow();
  EXPECT_EQ(StoredInt(50), -1);
}

struct HintCase {
  const char* name;
  // The row seeded into setting 50; nullopt seeds nothing, as on a first start.
  std::optional<int32_t> stored_device;
  bool hinted;
};

class FirstStartHintTest : public WindowSettingsTest, public ::testing::WithParamInterface<HintCase> {};

// Until a device is known from an earlier run, the log's first line tells a newcomer where to
// begin.
TEST_P(FirstStartHintTest, TheLogBeginsWithTheHintOnlyWithoutAKnownDevice) {
  if (GetParam().stored_device) Store().WriteInteger("GUISetting50", *GetParam().stored_device);
  OpenWithStore();
  const std::vector<QString> log = LogTexts(window());
  // The log may be empty when no hint is due, so that is tested before front() is called.
  const bool hinted = !log.empty() && log.front() == "Press Identify (F5) or choose the microcontroller.";
  EXPECT_EQ(hinted, GetParam().hinted) << ::testing::PrintToString(log);
}

// A missing value and a stored 0 both select the first row, yet only the stored 0 counts as a
// known device. The hint therefore cannot be decided from the selection alone.
INSTANTIATE_TEST_SUITE_P(Stores, FirstStartHintTest,
                         ::testing::Values(HintCase{"FirstStart", std::nullopt, true},
                                           HintCase{"NoSelectionKept", -1, true},
                                           HintCase{"FirstEntryKept", 0, false},
                                           HintCase{"AnotherEntryKept", 5, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(WindowSettingsTest, ALibraryHostedWindowLeavesTheSerialNumberSettingsAlone) {
  Store().WriteInteger("GUISetting60", 1);
  Store().WriteString("GUISetting61", "100");
  Store().WriteString("GUISetting62", "4711");
  Store().WriteInteger("GUISetting63", 0);
  Store().WriteInteger("GUISetting64", 0);
  Store().WriteInteger("GUISetting65", 1);
  Store().WriteInteger("GUISetting1", 1);
  OpenWithStore(SerialNumberSettings::kLeftAlone);
  EXPECT_TRUE(Checked("CBEraseFlashBeforeProgramming")) << "1-50 are still restored";
  EXPECT_EQ(Choice("CBFreq"), "100 kHz");
  // The form's own serial-number state, not the stored one.
  EXPECT_FALSE(Checked("CBSN"));
  // These values differ from the seeded "4711", "100" and index 0 ("2"), so a restore that touched
  // them would show.
  EXPECT_EQ(Text("EdSN"), "0");
  EXPECT_EQ(Text("EdSNAddress"), "0");
  EXPECT_EQ(Choice("CBSNnob"), "4");
  EXPECT_TRUE(Checked("RBSNFlash"));

  PressSpace(*Find<QCheckBox>("CBEraseFlashBeforeProgramming"));
  // Checking CBSN enables the serial edit, so the 5 typed next is a real change that closing must
  // keep out of the store.
  PressSpace(*Find<QCheckBox>("CBSN"));
  TypeInto(*Find<QLineEdit>("EdSN"), "5");
  CloseWindow();
  EXPECT_EQ(StoredInt(1), 0) << "1-50 are stored";
  EXPECT_EQ(StoredInt(21), 3);
  EXPECT_EQ(StoredInt(60), 1);
  EXPECT_EQ(StoredText(61), "100");
  EXPECT_EQ(StoredText(62), "4711");
  EXPECT_EQ(StoredInt(63), 0);
  EXPECT_EQ(StoredInt(64), 0);
  EXPECT_EQ(StoredInt(65), 1);
}

TEST_F(WindowSettingsTest, AStoreThatCannotBeWrittenAtClosingShowsItsReasonAndStaysAsItWas) {
  OpenWithStore();
  const std::string hive = RegistryHiveFile(RegistryRoot::kCurrentUser);
  // Spoiled only after the window has opened, so it is the write at closing that meets the bad
  // file.
  std::ofstream(hive) << "not a registry file\n";
  CloseWindow();
  ASSERT_EQ(dialogs_->messages.size(), 1U);
  EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kError);
  // The message begins with the file's path and the number of the line that could not be read,
  // here 1.
  EXPECT_THAT(dialogs_->messages[0].text.toStdString(), ::testing::StartsWith(hive + ":1: "));
  std::ifstream kept(hive);
  std::ostringstream text;
  text << kept.rdbuf();
  // Unlike a store found damaged at opening, this one stays in place with its content unchanged.
  EXPECT_EQ(text.str(), "not a registry file\n");
}

}  // namespace
}  // namespace flashet::test
