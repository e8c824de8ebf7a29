// One serial-number counter for every window of an account: two windows (and the library's),
// each on its own virtual chip, share one settings store; every EEPROM write draws the next
// number from the store at that moment, so no two chips get the same number and closing a
// window never moves the counter back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/link.h"
#include "gui/main_form.h"
#include "gui/reg_settings.h"
#include "gui/serial_number.h"
#include "platform/registry.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/gui/support/scripted_dialogs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kNumberAddress = 0x10;

// A window of the desktop program (or of the library) on its own virtual chip.
struct Bench {
  explicit Bench(std::string bench_name) : name(std::move(bench_name)) {}
  std::string name;
  VirtualChip chip{"ATmega328P"};
  std::shared_ptr<DialogScript> dialogs = std::make_shared<DialogScript>();
  std::unique_ptr<gui::TForm1> window;
};

class SerialCounterTest : public ::testing::Test {
 protected:
  SerialCounterTest() {
    // What an earlier run left: the feature on, four bytes at 0x10, the next number 100.
    gui::WriteBoolSetting(60, true);
    gui::WriteStrSetting(61, "10");
    gui::WriteStrSetting(62, "00000100");
    gui::WriteIntSetting(63, 1);
  }

  void Open(Bench& bench, gui::SerialNumberSettings serial = gui::SerialNumberSettings::kIncluded) {
    const ScopedEnv chip("FLASHET_SIM_CHIP", bench.chip.folder());
    if (serial == gui::SerialNumberSettings::kIncluded) {
      bench.window = std::make_unique<gui::TForm1>(std::make_unique<ScriptedDialogs>(bench.dialogs),
                                                   std::make_unique<gui::RegistryWindowSettings>(serial));
    } else {
      bench.window = std::make_unique<gui::TForm1>(nullptr, gui::HostedWindowPreset{},
                                                   std::make_unique<ScriptedDialogs>(bench.dialogs),
                                                   std::make_unique<gui::RegistryWindowSettings>(serial));
    }
    bench.window->SelectDevInListByName("ATmega328P");
    bench.window->show();
    Activate(bench);
  }
  // The user comes back to this window.
  static void Activate(Bench& bench) {
    bench.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(bench.window.get())) << bench.name << " never became active";
  }
  // "Write" of the EEPROM panel pressed in this window, on its chip: the number it stamped.
  uint32_t WriteEEPROM(Bench& bench) {
    const ScopedEnv chip("FLASHET_SIM_CHIP", bench.chip.folder());
    Activate(bench);
    QTest::mouseClick(Control<QWidget>(bench, "BtnWriteEEPROM"), Qt::LeftButton);
    EXPECT_THAT(bench.dialogs->MessageTexts(), IsEmpty()) << bench.name;
    const auto eeprom = bench.chip.EEPROM();
    uint32_t number = 0;
    for (int byte = 3; byte >= 0; --byte) number = (number << 8) | eeprom->GetByte(kNumberAddress + byte);
    return number;
  }
  static void Close(Bench& bench) {
    bench.window->close();
    QApplication::processEvents();
    bench.window.reset();
  }
  static void TypeNumber(Bench& bench, const QString& text) {
    Activate(bench);
    auto* edit = Control<QLineEdit>(bench, "EdSN");
    edit->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  template <class Widget>
  static Widget* Control(Bench& bench, const char* name) {
    auto* widget = bench.window->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  static QString Shown(Bench& bench) { return Control<QLineEdit>(bench, "EdSN")->text(); }
  static std::string Stored() { return gui::ReadStrSetting(62, "<not a text>"); }

  TempDir store_folder_;
  ScopedEnv registry_{"FLASHET_REGISTRY_DIR", store_folder_.file("registry")};
  ScopedEnv libpath_{"FLASHET_LIBPATH", SimLibPath()};
  ScopedEnv no_sysfs_{"FLASHET_SYSFS_USB_ROOT", store_folder_.file("no-usb-devices")};
  Bench a_{"window A"};
  Bench b_{"window B"};
};

struct OrderCase {
  std::string name;
  bool a_starts_first;
  bool a_closes_first;
};

class TwoWindowsTest : public SerialCounterTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(TwoWindowsTest, AlternatingWritesGetConsecutiveNumbersAndTheStoreEndsPastTheLast) {
  const OrderCase& order = GetParam();
  Bench& first = order.a_starts_first ? a_ : b_;
  Bench& second = order.a_starts_first ? b_ : a_;
  Open(first);
  Open(second);
  EXPECT_EQ(Shown(a_), "00000100");
  EXPECT_EQ(Shown(b_), "00000100");

  std::vector<uint32_t> stamped;
  stamped.push_back(WriteEEPROM(a_));
  stamped.push_back(WriteEEPROM(b_));
  // Coming back to A shows the number its next write will use, not the one it last advanced to.
  Activate(a_);
  EXPECT_EQ(Shown(a_), "00000102");
  stamped.push_back(WriteEEPROM(a_));
  stamped.push_back(WriteEEPROM(b_));
  EXPECT_THAT(stamped, ElementsAre(0x100, 0x101, 0x102, 0x103)) << "in write order A, B, A, B";
  EXPECT_EQ(Stored(), "00000104");

  Close(order.a_closes_first ? a_ : b_);
  EXPECT_EQ(Stored(), "00000104");
  Close(order.a_closes_first ? b_ : a_);
  EXPECT_EQ(Stored(), "00000104") << "closing never moves the counter back";
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoWindowsTest,
                         ::testing::Values(OrderCase{"AStartsAClosesFirst", true, true},
                                           OrderCase{"AStartsBClosesFirst", true, false},
                                           OrderCase{"BStartsAClosesFirst", false, true},
                                           OrderCase{"BStartsBClosesFirst", false, false}),
                         NameOfCase());

TEST_F(SerialCounterTest, ATypedNumberWinsOnceThenTheWindowFollowsTheStore) {
  Open(a_);
  Open(b_);
  TypeNumber(a_, "500");
  EXPECT_EQ(WriteEEPROM(a_), 0x500u) << "the user's new start";
  EXPECT_EQ(WriteEEPROM(b_), 0x501u);
  EXPECT_EQ(WriteEEPROM(a_), 0x502u) << "A follows the store again, not its own 501";
  Close(a_);
  Close(b_);
  EXPECT_EQ(Stored(), "00000503");
}

TEST_F(SerialCounterTest, ATypedNumberIsStoredOnCloseOnlyWhenNoWriteClaimedOneSince) {
  Open(a_);
  Open(b_);
  TypeNumber(a_, "00000200");
  EXPECT_EQ(WriteEEPROM(b_), 0x100u);
  Close(a_);
  EXPECT_EQ(Stored(), "00000101") << "200 may be on no chip yet, but 101 is the counter now";

  TypeNumber(b_, "00000300");
  Close(b_);
  EXPECT_EQ(Stored(), "00000300") << "nothing claimed since: the user's new start is kept";

  Open(a_);
  TypeNumber(a_, "");
  Close(a_);
  EXPECT_EQ(Stored(), "00000300") << "an emptied edit is no number";
}

TEST_F(SerialCounterTest, TheLibraryWindowDrawsFromTheSameCounterAndStoresNothingElse) {
  Open(a_);
  Open(b_, gui::SerialNumberSettings::kLeftAlone);
  EXPECT_EQ(Shown(b_), "0") << "the feature is off there: the form's own state";
  QTest::mouseClick(Control<QCheckBox>(b_, "CBSN"), Qt::LeftButton, {},
                    QPoint(6, Control<QCheckBox>(b_, "CBSN")->height() / 2));
  ASSERT_TRUE(Control<QCheckBox>(b_, "CBSN")->isChecked());
  EXPECT_EQ(Shown(b_), "00000100") << "switched on, it shows the account's next number";
  auto* address = Control<QLineEdit>(b_, "EdSNAddress");
  address->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(address, "10");
  EXPECT_EQ(WriteEEPROM(b_), 0x100u);
  EXPECT_EQ(WriteEEPROM(a_), 0x101u);
  Close(b_);
  EXPECT_EQ(Stored(), "00000102");
  EXPECT_EQ(WriteEEPROM(a_), 0x102u);
  Close(a_);
  EXPECT_EQ(Stored(), "00000103");
}

// A typo in one window is refused, never written back: the other window goes on from the
// counter, and no number is stamped twice.
TEST_F(SerialCounterTest, ANumberAtOrBelowTheIssuedOnesIsRefusedAndNeverRewindsTheCounter) {
  // B first: each window hands the core's log back to the one opened before it as it closes.
  Open(b_);
  Open(a_);
  EXPECT_EQ(WriteEEPROM(b_), 0x100u);
  TypeNumber(a_, "00000100");
  const ScopedEnv chip("FLASHET_SIM_CHIP", a_.chip.folder());
  a_.chip.StartTrace();
  QTest::mouseClick(Control<QWidget>(a_, "BtnWriteEEPROM"), Qt::LeftButton);
  EXPECT_THAT(a_.dialogs->MessageTexts(),
              ElementsAre("Serial number 00000100 is not above the numbers already issued; the next unused "
                          "number is 00000101."));
  EXPECT_EQ(a_.chip.CountRequests(CMD_WRITE_EEPROM), 0) << "no EEPROM write";
  EXPECT_EQ(Stored(), "00000101");
  Close(a_);
  EXPECT_EQ(Stored(), "00000101") << "closing never moves the counter back";
  EXPECT_EQ(WriteEEPROM(b_), 0x101u);
}

// The library's window shows the form's own number where the account has none yet: the first
// write starts from it, the next follows the store.
TEST_F(SerialCounterTest, AnEmptyStoreStartsFromTheWindowsNumber) {
  ASSERT_TRUE(RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey)
                  .DeleteValue(gui::SettingValueName(62)));
  Open(b_, gui::SerialNumberSettings::kLeftAlone);
  QTest::mouseClick(Control<QCheckBox>(b_, "CBSN"), Qt::LeftButton, {},
                    QPoint(6, Control<QCheckBox>(b_, "CBSN")->height() / 2));
  ASSERT_TRUE(Control<QCheckBox>(b_, "CBSN")->isChecked());
  EXPECT_EQ(Shown(b_), "0");
  auto* address = Control<QLineEdit>(b_, "EdSNAddress");
  address->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(address, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(address, "10");
  EXPECT_EQ(WriteEEPROM(b_), 0x0u);
  EXPECT_EQ(WriteEEPROM(b_), 0x1u) << "from then on the store's";
  EXPECT_EQ(Stored(), "00000002");
}

}  // namespace
}  // namespace flashet::test
