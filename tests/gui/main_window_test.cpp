// The main window as a user meets it: built against a virtual ATmega328P, driven by key and
// mouse events on the real controls, checked through the log, caption, list and dialogs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextEdit>

#include "core/device_database.h"
#include "core/message.h"
#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/log_view.h"
#include "gui/maker_web_site.h"
#include "gui/serial_number.h"
#include "gui/window_settings.h"
#include "platform/error.h"
#include "platform/registry.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QColor kBlack{Qt::black};

// Each test here that calls ClocksSent() or SignatureReads() turns the chip's trace on before
// OpenWindow(). With that order, requests sent while the window is being built land in the trace
// too, and a stray one would break the exact lists the tests expect.
class MainWindowTest : public WindowTest {
 protected:
  QListWidget* Devices() { return Find<QListWidget>("LvDevices"); }
  QString SelectedDevice() {
    const QList<QListWidgetItem*> selected = Devices()->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
  }
  // The clock index of every CMD_SET_SPI_CLOCK request the chip traced.
  std::vector<int> ClocksSent() {
    std::vector<int> clocks;
    for (const std::string& line : chip_.TraceLines()) {
      // rfind() with start 0 can match at the front of the line alone, so it works as a
      // starts-with test. The prefix is 8 characters long, so the two at index 8 are the hex
      // digits of the clock index: "> 00 11 06" gives "06" and, in base 16, 6. A line with no hex
      // digit there would make std::stoi throw.
      if (line.rfind("> 00 11 ", 0) == 0) clocks.push_back(std::stoi(line.substr(8, 2), nullptr, 16));
    }
    return clocks;
  }
  int SignatureReads() {
    int reads = 0;
    for (const std::string& line : chip_.TraceLines()) reads += line.rfind("> 00 05 ", 0) == 0 ? 1 : 0;
    return reads;
  }
};

// Opening the window has to leave list, core and caption in agreement before the user touches
// anything: row 0 is selected and GetDeviceName() names the same device, so an operation started
// at once works on the entry that is shown. Settings are restored once on the way and not stored.
TEST_F(MainWindowTest, StartsWithTheVersionCaptionTheSortedListAndItsFirstDeviceCurrent) {
  gui::TForm1& form = OpenWindow();
  EXPECT_EQ(form.windowTitle(), QString("Flashet AVR v.") + FLASHET_VERSION_FOUR);
  EXPECT_EQ(form.BaseCaption(), form.windowTitle());
  EXPECT_THAT(FLASHET_VERSION_FOUR, ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+"));

  QListWidget* devices = Devices();
  ASSERT_GT(devices->count(), 100);
  // Neighbours are compared with QString's own <=, by code unit and with letter case counting, so
  // a list sorted without regard to case could fail here. Equal names are let through. The
  // assertion above ends the test on a short list, before item(0) could be null below.
  for (int row = 1; row < devices->count(); ++row) {
    EXPECT_LE(devices->item(row - 1)->text(), devices->item(row)->text()) << "row " << row;
  }
  EXPECT_EQ(devices->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(SelectedDevice(), devices->item(0)->text());
  EXPECT_EQ(QString::fromStdString(GetDeviceName()), devices->item(0)->text());
  EXPECT_TRUE(Find<QTextEdit>("RichEdit1")->isReadOnly());
  EXPECT_EQ(settings_->restored, 1);
  EXPECT_EQ(settings_->stored, 0);
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(MainWindowTest, HasEveryControlAtItsPlace) {
  // Places relative to the parent can be checked against each other: PGFuseBits starts at 18 and
  // is 365 high, so it ends at 383, where PanelFuseBitsControl begins, and 383 + 35 is the 418 of
  // PanelFuseBits. Resizing one panel therefore usually means changing its neighbours' rows as
  // well.
  struct Place {
    const char* name;
    QRect geometry;  // relative to the control's parent
  };
  const Place places[] = {
      {"PanelMicrocontroller", {0, 0, 382, 134}},   {"LvDevices", {7, 22, 154, 103}},
      {"BtnIdentifyMicrocontroller", {167, 100, 170, 25}},
      {"PanelFuseBits", {0, 135, 382, 418}},        {"PGFuseBits", {0, 18, 382, 365}},
      {"PanelFuseBitsControl", {0, 383, 382, 35}},  {"AdvGlowButton1", {7, 7, 42, 21}},
      {"AdvGlowButton2", {55, 7, 42, 21}},          {"AdvGlowButton3", {103, 7, 42, 21}},
      {"EditFBLow", {161, 7, 31, 21}},              {"EditFBHigh", {198, 7, 31, 21}},
      {"EditFBExtended", {235, 7, 31, 21}},         {"PanelFlash", {383, 0, 358, 84}},
      {"PanelEEPROM", {383, 85, 358, 75}},          {"PanelLockBits", {383, 161, 358, 136}},
      {"AdvPanelLBControl", {0, 101, 358, 35}},     {"AdvGlowButton9", {7, 7, 42, 21}},
      {"AdvGlowButton10", {55, 7, 42, 21}},         {"AdvGlowButton11", {103, 7, 42, 21}},
      {"EditLB", {161, 7, 31, 21}},                 {"PanelSerialNumber", {383, 298, 358, 87}},
      {"PanelOtherFunctions", {383, 386, 358, 169}}, {"RichEdit1", {0, 551, 741, 105}},
  };
  OpenWindow();
  for (const Place& place : places) {
    const QWidget* widget = Find<QWidget>(place.name);
    if (widget != nullptr) {
      EXPECT_EQ(widget->geometry(), place.geometry) << place.name;
    }
  }
  for (const char* name :
       {"PanelFusesLow", "PanelFusesHigh", "PanelFusesExtended", "EdFlashFile", "BtnSelectFlashFile",
        "BtnWriteFlash", "BtnVerifyFlash", "btnReadFlash", "CBEraseFlashBeforeProgramming",
        "CBVerifyFlashAfterProgramming", "EdEEPROMFile", "BtnSelectEEPROMFile", "BtnWriteEEPROM",
        "BtnVerifyEEPROM", "BtnReadEEPROM", "CBVerifyEEPROM", "CBSN", "EdSNAddress", "EdSN",
        "CBSNnob", "RBSNFlash", "RBSNEEPROM", "CBFreq", "AdvGlowButton6", "AdvPicture2"}) {
    EXPECT_NE(window().findChild<QWidget*>(name), nullptr) << name;
  }
  for (const char* name : {"ActIdentifyMicrocontroller", "ActChipErase", "ActWriteAll",
                           "ActSaveSettings", "ActLoadSettings", "MIClearLog"}) {
    EXPECT_NE(window().findChild<QAction*>(name), nullptr) << name;
  }
  // The edit shows the byte its panel makes up, as two upper-case digits.
  EXPECT_THAT(Find<QLineEdit>("EditFBLow")->text().toStdString(),
              ::testing::MatchesRegex("0x[0-9A-F][0-9A-F]"));
}

TEST_F(MainWindowTest, OnlyTheHeightChangesAndTheLogStaysDockedAtTheBottom) {
  gui::TForm1& form = OpenWindow();
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_EQ(form.frameGeometry().center().x(), screen.center().x()) << "not centred when first shown";
  EXPECT_EQ(form.minimumWidth(), 741);
  EXPECT_EQ(form.maximumWidth(), 741);
  EXPECT_EQ(form.minimumHeight(), 620);
  // The width asked for is cut to 741 because minimum and maximum width are equal, while 800 is
  // above the minimum height and is taken as it is. The log keeps its height of 105, so its top
  // moves to 800 - 105 = 695; the panel checked after it keeps the place it had before.
  form.resize(900, 800);
  QApplication::processEvents();
  EXPECT_EQ(form.width(), 741);
  EXPECT_EQ(Find<QWidget>("RichEdit1")->geometry(), QRect(0, 695, 741, 105));
  EXPECT_EQ(Find<QWidget>("PanelOtherFunctions")->geometry(), QRect(383, 386, 358, 169));
}

TEST_F(MainWindowTest, LogColoursLinesByKindAndContinuesTheLastLineWithoutALineEnd) {
  gui::TForm1& form = OpenWindow();
  // The second argument is the colour kind (0 black, 1 red, 2 green) and the third tells whether
  // the text gets a line of its own. With 0 the text joins the last line: "Reading flash." and
  // "..." become one line with four dots. The green "." joined to the red line leaves that line
  // red, and kind 3 adds no line, so seven calls make four lines.
  form.LogMessage("Reading flash.", 0, 1);
  form.LogMessage("...", 0, 0);
  form.LogMessage("Chip not found!", 1, 1);
  form.LogMessage(".", 2, 0);
  form.LogMessage("Back to black.", 0, 1);
  form.LogMessage("Flash memory verification succeded.", 2, 1);
  form.LogMessage("A kind the log does not know.", 3, 1);
  EXPECT_THAT(LogTexts(form), ElementsAre("Reading flash....", "Chip not found!.", "Back to black.",
                                          "Flash memory verification succeded."));
  const std::vector<LogLine> lines = ReadLog(form);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].colour, kBlack);
  EXPECT_EQ(lines[1].colour, kRed);
  EXPECT_EQ(lines[2].colour, kBlack) << "a plain line after a red one must be black again";
  EXPECT_EQ(lines[3].colour, kGreen);

  // The end of the log is always in view.
  auto* log = Find<QTextEdit>("RichEdit1");
  // The log is 105 pixels high, and thirty more lines overfill it, so the scroll bar gets a range.
  // Without the check that the maximum is above 0, a log with nothing to scroll would pass, since
  // value and maximum would both be 0.
  for (int i = 0; i < 30; ++i) form.LogMessage("Filling the log.", 0, 1);
  QApplication::processEvents();
  EXPECT_EQ(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
  EXPECT_GT(log->verticalScrollBar()->maximum(), 0);

  Action("MIClearLog")->trigger();
  EXPECT_THAT(LogTexts(form), IsEmpty());
  form.LogMessage("After clearing.", 1, 1);
  EXPECT_THAT(LogTexts(form), ElementsAre("After clearing."));
}

TEST_F(MainWindowTest, CoreMessagesReachTheLogUntilTheWindowCloses) {
  gui::TForm1& form = OpenWindow();
  Message("From the core.", kMessageSuccess);
  ASSERT_THAT(LogTexts(form), ElementsAre("From the core."));
  EXPECT_EQ(ReadLog(form)[0].colour, kGreen);
  CloseWindow();
  EXPECT_EQ(GetMessageSink().proc, nullptr) << "a closed window must not stay the core's sink";
  EXPECT_EQ(settings_->stored, 1);
}

TEST_F(MainWindowTest, F5IdentifiesTheChipAtTheSlowClockAndSelectsItsEntry) {
  chip_.Sim("trace", {"on"});
  OpenWindow();
  ASSERT_NE(SelectedDevice(), "ATmega328P");
  QTest::keyClick(&window(), Qt::Key_F5);
  EXPECT_EQ(SelectedDevice(), "ATmega328P");
  EXPECT_EQ(GetDeviceName(), "ATmega328P");
  EXPECT_THAT(ClocksSent(), ElementsAre(0)) << "identification runs at 1 kHz";
  EXPECT_EQ(SignatureReads(), 3);
  const std::vector<LogLine> lines = ReadLog(window());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().text, "Setting SPI frequency to 1kHz.");
  EXPECT_EQ(lines.back().text, "Device with signature 0x1E 0x95 0x0F recognized as ATmega328P.");
  EXPECT_EQ(lines.back().colour, kGreen);
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_TRUE(AllButtonsEnabled(window()));
}

// The shortcut works wherever the focus is in the window.
class ShortcutFocusTest : public MainWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShortcutFocusTest, F5Identifies) {
  OpenWindow();
  QWidget* focus = Find<QWidget>(GetParam());
  ASSERT_NE(focus, nullptr);
  focus->setFocus();
  QApplication::processEvents();
  // The key goes to the control under test, not to the window, so a control that kept F5 for
  // itself, as an edit or a list might, would fail its own case.
  QTest::keyClick(focus, Qt::Key_F5);
  EXPECT_EQ(SelectedDevice(), "ATmega328P");
}

INSTANTIATE_TEST_SUITE_P(Focus, ShortcutFocusTest,
                         ::testing::Values("LvDevices", "EdFlashFile", "RichEdit1", "CBFreq", "EdSN"));

TEST_F(MainWindowTest, ButtonsAndActionsAreOffWhileIdentifyRunsSoF5CannotRunTwice) {
  chip_.Sim("trace", {"on"});
  gui::TForm1& form = OpenWindow();
  // Look at the window from inside the operation: every core message passes here first.
  struct Probe {
    gui::TForm1* window;
    // The sink in place before the spy, kept so that messages still reach the log. `probe` takes
    // it with GetMessageSink() before `spy` is built; taken afterwards, it would be the spy itself
    // and each message would forward to itself without end.
    MessageSink forward;
    int messages = 0;
    int while_enabled = 0;
  } probe{&form, GetMessageSink()};
  const ScopedMessageSink spy({[](void* context, const char* text, int kind, int line_end) {
                                 auto* p = static_cast<Probe*>(context);
                                 ++p->messages;
                                 if (!AllButtonsDisabled(*p->window)) ++p->while_enabled;
                                 QTest::keyClick(p->window, Qt::Key_F5);  // must do nothing now
                                 p->forward.proc(p->forward.context, text, kind, line_end);
                               },
                               &probe});
  QTest::keyClick(&form, Qt::Key_F5);
  // Shows that the spy did see the operation; with no messages, the count of enabled moments would
  // be 0 for the wrong reason. An F5 that got through would show up as a second entry in
  // ClocksSent().
  EXPECT_GT(probe.messages, 5);
  EXPECT_EQ(probe.while_enabled, 0);
  EXPECT_THAT(ClocksSent(), ElementsAre(0)) << "a second identification started inside the first";
  EXPECT_TRUE(AllButtonsEnabled(form));
  EXPECT_EQ(SelectedDevice(), "ATmega328P");
}

TEST_F(MainWindowTest, BusyGuardNestsAndReenablesOnTheWayOutOfAnError) {
  gui::TForm1& form = OpenWindow();
  // The error leaves the lambda while `outer` is alive, so unwinding has to end the busy state; no
  // line of the handler does it. RunHandler() then turns the Error into one box with its text
  // instead of letting it reach the test.
  form.RunHandler([&] {
    const auto outer = form.Busy();
    {
      const auto inner = form.Busy();
    }
    EXPECT_TRUE(AllButtonsDisabled(form)) << "the inner guard ended the outer busy state";
    throw Error("Reading Flash failed!");
  });
  EXPECT_TRUE(AllButtonsEnabled(form));
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].text, "Reading Flash failed!");
  EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kError);
}

// One way for an identification to fail. `sim` needs at least one entry: the test takes the first
// as the command and passes the rest as arguments, so {"fault", "--no-chip"} becomes
// chip_.Sim("fault", {"--no-chip"}). `device_current` tells whether the core still has a device
// afterwards.
struct IdentifyFailure {
  const char* name;
  std::vector<std::string> sim;  // flashet-sim command preparing the chip
  const char* last_line;
  bool device_current;
};

class IdentifyFailureTest : public MainWindowTest, public ::testing::WithParamInterface<IdentifyFailure> {};

// The list and the core's current device stay in step: a failure that leaves the device
// current keeps its entry selected; an unknown chip leaves neither a device nor a selection.
TEST_P(IdentifyFailureTest, LogsRedAndKeepsListAndDeviceInStep) {
  const IdentifyFailure& failure = GetParam();
  chip_.Sim(failure.sim[0], std::vector<std::string>(failure.sim.begin() + 1, failure.sim.end()));
  OpenWindow();
  const QString before = SelectedDevice();
  QTest::keyClick(&window(), Qt::Key_F5);
  const std::vector<LogLine> lines = ReadLog(window());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, failure.last_line);
  EXPECT_EQ(lines.back().colour, kRed);
  // With no programmer or no chip nothing new was learnt, so the entry selected at the start
  // stays. With signature 1E 77 01 a chip did answer, and keeping the old entry would show a
  // device that is known not to be there.
  EXPECT_EQ(SelectedDevice(), failure.device_current ? before : QString());
  EXPECT_EQ(ProcessDeviceDatabase().HasCurrentDevice(), failure.device_current);
  if (failure.device_current) {
    EXPECT_EQ(QString::fromStdString(GetDeviceName()), before);
  }
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_TRUE(AllButtonsEnabled(window()));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IdentifyFailureTest,
    ::testing::Values(
        IdentifyFailure{"NoProgrammer", {"fault", "--no-programmer"}, "Programmer not found!", true},
        IdentifyFailure{"NoChip", {"fault", "--no-chip"}, "Chip not found!", true},
        IdentifyFailure{"UnknownSignature",
                        {"set", "--signature", "1E", "77", "01"},
                        "Device with signature 1E 77 01 not known.",
                        false}),
    NameOfCase());

TEST_F(MainWindowTest, SelectingAnEntryMakesItsDeviceCurrentAndRunsTheSelectionSeam) {
  gui::TForm1& form = OpenWindow();
  std::vector<std::string> seen;
  // The slot runs directly inside the signal, so the name it records is the core's device at that
  // moment. This holds the window to an order: the core's device changes first and the signal
  // follows, or a listener would still see the device selected before.
  QObject::connect(&form, &gui::TForm1::deviceSelected, &form, [&] { seen.push_back(GetDeviceName()); });
  const QList<QListWidgetItem*> found = Devices()->findItems("ATtiny85", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  // visualItemRect() is in viewport coordinates, and ATtiny85 may lie far below the visible rows.
  // Without the scroll the click could fall outside the viewport and select nothing.
  Devices()->scrollToItem(found.first());
  QTest::mouseClick(Devices()->viewport(), Qt::LeftButton, {},
                    Devices()->visualItemRect(found.first()).center());
  EXPECT_EQ(SelectedDevice(), "ATtiny85");
  EXPECT_THAT(seen, ElementsAre("ATtiny85"));

  form.SelectDevInListByName("ATmega328P");
  EXPECT_THAT(seen, ElementsAre("ATtiny85", "ATmega328P"));
  form.SelectDevInListByName("ATmega328P");
  EXPECT_EQ(seen.size(), 2u) << "selecting the selected entry again must not rebuild the panels";
}

// Dialogs that note when they go, beside the parts of the window that hold a reference to them.
class DialogsNotingTheirEnd : public ScriptedDialogs {
 public:
  DialogsNotingTheirEnd(std::shared_ptr<DialogScript> script, std::shared_ptr<std::vector<std::string>> ends)
      : ScriptedDialogs(std::move(script)), ends_(std::move(ends)) {}
  ~DialogsNotingTheirEnd() override { ends_->push_back("dialogs"); }
  DialogsNotingTheirEnd(const DialogsNotingTheirEnd&) = delete;
  DialogsNotingTheirEnd& operator=(const DialogsNotingTheirEnd&) = delete;

 private:
  std::shared_ptr<std::vector<std::string>> ends_;
};

// The serial-number panel and the fuse editor's choice lists show boxes through the window's
// dialogs (a focus leaving an edit is enough): none of them may outlive the dialogs.
TEST_F(MainWindowTest, EveryPartThatShowsBoxesGoesBeforeTheDialogsItShowsThemThrough) {
  auto ends = std::make_shared<std::vector<std::string>>();
  // Built by hand instead of with OpenWindow() so that the window gets these dialogs. A device is
  // selected next because the choice lists belong to a device's panels and have to exist before
  // their `destroyed` signals can be connected.
  window_ = std::make_unique<gui::TForm1>(std::make_unique<DialogsNotingTheirEnd>(dialogs_, ends),
                                          std::make_unique<RecordedSettings>(settings_));
  window_->show();
  window_->SelectDevInListByName("ATmega328P");
  auto* serial = window_->findChild<gui::SerialNumberPanel*>();
  ASSERT_NE(serial, nullptr);
  QObject::connect(serial, &QObject::destroyed, [ends] { ends->push_back("serial number panel"); });
  const QList<gui::TFBAdvComboBox*> choices = window_->findChildren<gui::TFBAdvComboBox*>();
  ASSERT_FALSE(choices.isEmpty()) << "the ATmega328P's panels have choice lists";
  QObject::connect(choices.first(), &QObject::destroyed, [ends] { ends->push_back("choice list"); });
  // Widgets left to the QWidget base destructor go after the members of the window's own class,
  // which would put them behind dialogs held as a member. The order in `ends` exposes that, and
  // the two Contains checks show that both signals came; with neither, "dialogs" would be last
  // anyway.
  window_.reset();
  ASSERT_FALSE(ends->empty());
  EXPECT_EQ(ends->back(), "dialogs") << "a part holding the dialogs outlived them";
  EXPECT_THAT(*ends, Contains("serial number panel"));
  EXPECT_THAT(*ends, Contains("choice list"));
}

TEST_F(MainWindowTest, SelectingANameTheListLacksIsAnInternalError) {
  gui::TForm1& form = OpenWindow();
  const QString before = SelectedDevice();
  // The list's names match exactly, letter case included.
  form.RunHandler([&] { form.SelectDevInListByName("atmega328p"); });
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("Internal error!"));
  EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kError);
  EXPECT_EQ(SelectedDevice(), before);
}

TEST_F(MainWindowTest, EveryFrequencyChangeSendsItsClock) {
  chip_.Sim("trace", {"on"});
  OpenWindow();
  auto* freq = Find<QComboBox>("CBFreq");
  ASSERT_EQ(freq->count(), 7);
  EXPECT_EQ(freq->itemText(0), "1 kHz");
  EXPECT_EQ(freq->itemText(6), "1120 kHz");
  EXPECT_FALSE(freq->isEditable());
  EXPECT_THAT(ClocksSent(), IsEmpty()) << "nothing is sent before the user changes the list";

  freq->setFocus();
  // The two changes take different ways in: a key press as the user would make it, moving from
  // index 0 to 1, and a change made by code. Both must send, so code that sets the list to another
  // entry causes a request as well.
  QTest::keyClick(freq, Qt::Key_Down);
  freq->setCurrentIndex(6);
  EXPECT_THAT(ClocksSent(), ElementsAre(1, 6));
  EXPECT_EQ(chip_.Show("clock"), "6");
  EXPECT_THAT(LogTexts(window()), Contains("Setting SPI frequency to 1120kHz."));
  EXPECT_EQ(ReadLog(window()).back().text, "Setting SPI frequency succeded.");
  EXPECT_EQ(ReadLog(window()).back().colour, kGreen);
}

TEST_F(MainWindowTest, AFrequencyChangeWithoutProgrammerLogsOnlyThatAndKeepsTheChoice) {
  chip_.Sim("fault", {"--no-programmer"});
  OpenWindow();
  auto* freq = Find<QComboBox>("CBFreq");
  // ElementsAre allows exactly one line, so the "Setting SPI frequency" message must not come
  // before the programmer has been found. The list keeps index 4 although no clock was set, so its
  // choice is no proof of the clock in use.
  freq->setCurrentIndex(4);
  EXPECT_THAT(LogTexts(window()), ElementsAre("Programmer not found!"));
  EXPECT_EQ(ReadLog(window())[0].colour, kRed);
  EXPECT_EQ(freq->currentIndex(), 4);
}

TEST_F(MainWindowTest, CaptionMarksChangesOnlyOnceAProjectIsShown) {
  gui::TForm1& form = OpenWindow();
  const QString base = form.BaseCaption();
  // MarkModified() and a frequency change are two ways to the same marker. With a project shown,
  // both in a row add one "*", not two, and showing the project again takes it off.
  form.MarkModified();
  Find<QComboBox>("CBFreq")->setCurrentIndex(2);
  EXPECT_EQ(form.windowTitle(), base) << "with no project, changes never add the marker";

  form.ShowProjectInCaption("/work/blink.avp");
  EXPECT_EQ(form.windowTitle(), base + " - /work/blink.avp");
  Find<QComboBox>("CBFreq")->setCurrentIndex(3);
  form.MarkModified();
  EXPECT_EQ(form.windowTitle(), base + " - /work/blink.avp*");
  form.ShowProjectInCaption("/work/blink.avp");
  EXPECT_EQ(form.windowTitle(), base + " - /work/blink.avp");
}

TEST_F(MainWindowTest, TheSerialNumberSwitchEnablesItsControlsAndMarksTheProject) {
  gui::TForm1& form = OpenWindow();
  form.ShowProjectInCaption("/work/blink.avp");
  const std::vector<const char*> controls = {"EdSNAddress", "CBSNnob", "EdSN", "RBSNEEPROM", "RBSNFlash"};
  for (const char* name : controls) EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;

  QTest::mouseClick(Find<QCheckBox>("CBSN"), Qt::LeftButton);
  for (const char* name : controls) EXPECT_TRUE(Find<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(form.windowTitle(), form.BaseCaption() + " - /work/blink.avp*");

  QTest::mouseClick(Find<QCheckBox>("CBSN"), Qt::LeftButton);
  for (const char* name : controls) EXPECT_FALSE(Find<QWidget>(name)->isEnabled()) << name;
}

TEST_F(MainWindowTest, FirmwareVersionShowsTheNumbersInABox) {
  chip_.Sim("set", {"--firmware", "2.17"});
  OpenWindow();
  Click("AdvGlowButton6");
  ASSERT_THAT(dialogs_->MessageTexts(), ElementsAre("Firmware version 2.17."));
  EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kInformation);
}

TEST_F(MainWindowTest, FirmwareVersionWithoutProgrammerShowsTheFailureBox) {
  chip_.Sim("fault", {"--no-programmer"});
  OpenWindow();
  Click("AdvGlowButton6");
  EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("Firmware version rading failed!"));
}

// `setting` without a value means that the test writes nothing to the registry, which is not the
// same as an empty text; `opened` is the address the click has to ask for.
struct WebSiteCase {
  const char* name;
  std::optional<std::string> setting;
  const char* opened;
};

class LogoTest : public MainWindowTest, public ::testing::WithParamInterface<WebSiteCase> {};

TEST_P(LogoTest, OpensTheMakersWebSite) {
  if (GetParam().setting) {
    RegistryKey::Create(RegistryRoot::kCurrentUser, gui::kWindowSettingsKey)
        .WriteString(gui::kMakerWebSiteValue, *GetParam().setting);
  }
  OpenWindow();
  auto* logo = Find<QWidget>("AdvPicture2");
  EXPECT_EQ(logo->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(logo, Qt::LeftButton);
  EXPECT_THAT(dialogs_->urls, ElementsAre(QUrl(GetParam().opened)));
  EXPECT_TRUE(dialogs_->messages.empty());
}

// Addresses with http and https are opened as written, and the other schemes listed here fall back
// to the default address instead of an error box, so the logo still opens a page.
INSTANTIATE_TEST_SUITE_P(
    Settings, LogoTest,
    ::testing::Values(WebSiteCase{"Default", std::nullopt, gui::kDefaultMakerWebSite},
                      WebSiteCase{"Https", "https://avr.example.net/tools", "https://avr.example.net/tools"},
                      WebSiteCase{"Http", "http://avr.example.net/", "http://avr.example.net/"},
                      WebSiteCase{"LocalFileRefused", "file:///usr/bin/xterm", gui::kDefaultMakerWebSite},
                      WebSiteCase{"OtherSchemeRefused", "javascript:alert(1)", gui::kDefaultMakerWebSite}),
    NameOfCase());

TEST_F(MainWindowTest, ALogoClickThatOpensNothingSaysSo) {
  dialogs_->url_opens = false;
  OpenWindow();
  QTest::mouseClick(Find<QWidget>("AdvPicture2"), Qt::LeftButton);
  EXPECT_THAT(dialogs_->MessageTexts(),
              ElementsAre(QString("Cannot open the web site ") + gui::kDefaultMakerWebSite + "!"));
}

}  // namespace
}  // namespace flashet::test
