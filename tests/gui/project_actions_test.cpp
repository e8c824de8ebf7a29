// "Save settings (Ctrl+S)" and "Load settings (Ctrl+O)" as a user runs them: shortcuts on the
// real window, the file dialogs answered by script, the controls typed into and read back, and
// the project file checked with the core's reader or written by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/device_database.h"
#include "core/project_file.h"
#include "tests/gui/support/file_rights.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;

// Binary mode keeps the CR LF pairs as they are, so the result can be compared byte for byte with
// ProjectText. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces whatever the file held. The unnamed stream is destroyed at the end of the statement,
// which flushes and closes the file, so the window can read it whole on the very next line.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A project in the file layout, with CR LF line ends and none after the last line.
std::string ProjectText(const std::string& device, const std::string& b1 = "217",
                        bool with_eeprom_file = true, const std::string& sn = "4660",
                        const std::string& snaddr = "16") {
  // The defaults differ from what a fresh window shows, so a load is visible in every group of
  // controls. Fuse and lock bytes are written in decimal, while the edits show them in
  // hexadecimal: 225 comes up as 0xE1 and 252 as 0xFC.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<avrset>\r\n";
  text += "  <devicename>" + device + "</devicename>\r\n";
  // The ampersand stands unescaped in the file, and the tests expect it back in the edit exactly
  // like this.
  text += "  <flashfn>/srv/fw & co/main.hex</flashfn>\r\n";
  // Leaving this element out makes a project that is refused as a whole; it does not load with an
  // empty EEPROM file.
  if (with_eeprom_file) text += "  <eepromfn>/srv/fw & co/data.eep</eepromfn>\r\n";
  text += "  <fusebits>\r\n    <b0>225</b0>\r\n    <b1>" + b1 + "</b1>\r\n    <b2>255</b2>\r\n  </fusebits>\r\n";
  text += "  <lockbits>252</lockbits>\r\n  <ispfreq>4</ispfreq>\r\n  <sn>" + sn + "</sn>\r\n";
  text += "  <snaddr>" + snaddr + "</snaddr>\r\n  <snlength>2</snlength>\r\n  <snenable>1</snenable>\r\n";
  text += "  <snstore>2</snstore>\r\n</avrset>";
  return text;
}

// Each test starts with an open window and drives it through SaveAs and LoadFrom. Snapshot is the
// yardstick for "nothing changed": a test takes one before an action and compares it with one
// taken afterwards.
class ProjectActionsTest : public WindowTest {
 protected:
  void SetUp() override { OpenWindow(); }

  void SaveAs(const std::string& path) {
    // The answer has to be queued before the shortcut: keyClick delivers the key before it
    // returns, so the dialog asks for its file inside that call.
    dialogs_->file_answers.push_back(QString::fromStdString(path));
    QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
  }
  void LoadFrom(const std::string& path) {
    dialogs_->file_answers.push_back(QString::fromStdString(path));
    QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
  }
  // The caption of a project without unsaved changes; tests append "*" themselves where a change
  // is expected to show.
  QString ProjectCaption(const std::string& path) {
    return window().BaseCaption() + " - " + QString::fromStdString(path);
  }
  QLineEdit& Edit(const char* name) { return *Find<QLineEdit>(name); }
  QListWidget& Devices() { return *Find<QListWidget>("LvDevices"); }
  // Reads the selection in the list, which can be empty while the core still has a current device.
  // GetDeviceName gives the latter, and Snapshot records both.
  QString SelectedDevice() {
    const QList<QListWidgetItem*> selected = Devices().selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
  }

  // Everything a project sets, the caption and the core's current device, as text.
  std::vector<QString> Snapshot() {
    // The order of the entries is fixed, so two snapshots compare with ==. As the caption is among
    // them, a stray "*" or a project path left after a refused load also counts as a change.
    std::vector<QString> state{SelectedDevice(), QString::fromStdString(GetDeviceName()), window().windowTitle()};
    for (const char* edit : {"EdFlashFile", "EdEEPROMFile", "EditFBLow", "EditFBHigh", "EditFBExtended", "EditLB",
                             "EdSN", "EdSNAddress"}) {
      state.push_back(Edit(edit).text());
    }
    for (const char* combo : {"CBFreq", "CBSNnob"}) state.push_back(Find<QComboBox>(combo)->currentText());
    // QAbstractButton is the common base of the check box and the radio buttons, so one lookup
    // serves all three.
    for (const char* button : {"CBSN", "RBSNFlash", "RBSNEEPROM"}) {
      state.push_back(Find<QAbstractButton>(button)->isChecked() ? "checked" : "clear");
    }
    // The edit's enabled state is kept apart from CBSN's tick, so a load that sets the tick but
    // leaves the serial controls grey shows up as a difference.
    state.push_back(Edit("EdSN").isEnabled() ? "serial enabled" : "serial disabled");
    return state;
  }

  // A job a user set up by hand: ATtiny85, both files, a low fuse, 280 kHz, serial number
  // 1000 at 10, four bytes, in EEPROM.
  void SetUpJob() {
    ClickListEntry(Devices(), "ATtiny85");
    TypeInto(Edit("EdFlashFile"), "/srv/job & co/main.hex");
    TypeInto(Edit("EdEEPROMFile"), "/srv/job & co/data.eep");
    TypeInto(Edit("EditFBLow"), "0xE1");
    QTest::keyClick(Find<QComboBox>("CBFreq"), Qt::Key_Down);
    // CBSN starts clear, and the serial edits follow it. This press has to come before the typing
    // below, as a disabled edit takes no keys.
    PressSpace(*Find<QCheckBox>("CBSN"));
    TypeInto(Edit("EdSN"), "1000");
    TypeInto(Edit("EdSNAddress"), "10");
    QTest::keyClick(Find<QComboBox>("CBSNnob"), Qt::Key_Down);
    Find<QRadioButton>("RBSNEEPROM")->click();
  }

  // Counts the trace lines that begin with this prefix; rfind with position 0 can match only at
  // the start of the line. The count covers the whole trace so far, so a test compares two counts
  // to learn whether a step sent a request.
  int ClockRequests() {
    int requests = 0;
    for (const std::string& line : chip_.TraceLines()) requests += line.rfind("> 00 11 ", 0) == 0 ? 1 : 0;
    return requests;
  }
};

// No answer is queued for either shortcut, which the scripted dialogs treat as a cancel. They
// still record what was asked, in the order of the keys: the save request first, then the load
// request.
TEST_F(ProjectActionsTest, TheDialogsCarryTheirFiltersAndCancellingChangesNothing) {
  const std::vector<QString> before = Snapshot();
  QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
  // This has to stop the test on failure, because the lines below index both entries.
  ASSERT_EQ(dialogs_->file_requests.size(), 2U);
  const gui::FileDialogRequest& save = dialogs_->file_requests[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.filter, "Flashet AVR project|*.avp");
  EXPECT_EQ(save.default_suffix, "avp");
  const gui::FileDialogRequest& load = dialogs_->file_requests[1];
  EXPECT_FALSE(load.save);
  // This filter has a space before the bar and the save filter has none. Both are compared
  // exactly, so tidying one text in the window breaks its check here.
  EXPECT_EQ(load.filter, "Flashet AVR project |*.avp");
  EXPECT_EQ(load.default_suffix, "avp");
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(dialogs_->messages.empty());
}

// The job goes from controls to file and back again, and each half is checked by itself: first the
// file's fields, then the controls after another job has overwritten them.
TEST_F(ProjectActionsTest, ASavedJobIsInTheFileAndComesBackAsTyped) {
  // The trace starts before the job is set up, so that the clock change made in SetUpJob is
  // counted as well.
  chip_.StartTrace();
  SetUpJob();
  const std::string path = chip_.file("job.avp");
  SaveAs(path);
  // The text after << is evaluated only when the assertion fails, so messages[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(dialogs_->messages.empty()) << dialogs_->messages[0].text.toStdString();
  EXPECT_EQ(window().windowTitle(), ProjectCaption(path));

  // The core's reader checks the file here, not the window. An error made alike in the window's
  // saving and loading would otherwise cancel itself out.
  ProjectSettings saved;
  ASSERT_TRUE(LoadProjectFile(path, saved));
  EXPECT_EQ(saved.device_name, "ATtiny85");
  EXPECT_EQ(saved.flash_file, "/srv/job & co/main.hex");
  EXPECT_EQ(saved.eeprom_file, "/srv/job & co/data.eep");
  EXPECT_EQ(saved.fuse_low, 0xE1);
  EXPECT_EQ(saved.isp_clock, 1);
  EXPECT_EQ(saved.serial_number, 1000) << "the edit is read as a decimal number";
  EXPECT_EQ(saved.serial_number_address, 10);
  EXPECT_EQ(saved.serial_number_length, 4);
  EXPECT_TRUE(saved.serial_number_enabled);
  EXPECT_FALSE(saved.serial_number_in_flash);
  // Taken after the save, so the caption in it already names the project and has no change marker.
  // Loading the same path has to give that caption again.
  const std::vector<QString> job = Snapshot();

  // Another job replaces every control, then the project brings the first one back.
  ClickListEntry(Devices(), "ATmega328P");
  TypeInto(Edit("EdFlashFile"), "other.hex");
  TypeInto(Edit("EdEEPROMFile"), "");
  TypeInto(Edit("EdSN"), "77");
  TypeInto(Edit("EdSNAddress"), "3");
  QTest::keyClick(Find<QComboBox>("CBFreq"), Qt::Key_Down);
  // The job left CBSN ticked, so this press clears it. It comes after the typing because clearing
  // the box disables the serial edits.
  PressSpace(*Find<QCheckBox>("CBSN"));
  ASSERT_NE(Snapshot(), job);
  const int clocks_before_loading = ClockRequests();
  // One request comes from the key press in SetUpJob and one from the press on CBFreq just above.
  // Loading then moves CBFreq back, yet the count has to stay at 2.
  ASSERT_EQ(clocks_before_loading, 2) << "each change of the clock choice sent it";

  LoadFrom(path);
  EXPECT_EQ(Snapshot(), job);
  EXPECT_EQ(Edit("EdSN").text(), "1000");
  EXPECT_EQ(Edit("EdSNAddress").text(), "10");
  EXPECT_EQ(ClockRequests(), clocks_before_loading) << "the clock goes out with the next operation";
  EXPECT_TRUE(dialogs_->messages.empty());
}

// The serial edits let the letters A to F be typed, but a project stores their numbers as decimal.
// "1A" therefore has no decimal reading, and the save is refused before a file is chosen.
TEST_F(ProjectActionsTest, SerialEditsWithHexadecimalLettersRefuseToSave) {
  struct Case {
    const char* edit;
    const char* text;
    const char* message;
  };
  const std::string path = chip_.file("refused.avp");
  for (const Case& refused :
       {Case{"EdSN", "1A", "Serial number \"1A\" is not a decimal number; the project was not saved."},
        Case{"EdSNAddress", "1A0", "Start address \"1A0\" is not a decimal number; the project was not saved."}}) {
    SCOPED_TRACE(refused.edit);
    dialogs_->messages.clear();
    // Each round begins with CBSN clear and both edits empty, so this press enables the edit. The
    // last two lines of the loop restore that state, emptying the edit while it still accepts
    // typing.
    PressSpace(*Find<QCheckBox>("CBSN"));
    ASSERT_TRUE(Edit(refused.edit).isEnabled());
    TypeInto(Edit(refused.edit), refused.text);
    SaveAs(path);
    ASSERT_EQ(dialogs_->messages.size(), 1U);
    EXPECT_EQ(dialogs_->messages[0].text, refused.message);
    EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kError);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(dialogs_->file_requests.empty()) << "refused only after the save dialog";
    // The refused save opened no dialog, so the answer queued by SaveAs is still waiting. It is
    // dropped here to keep it from answering a later dialog.
    dialogs_->file_answers.clear();
    // Without a loaded or saved project the caption stays plain: the typing above has added no "*"
    // to it.
    EXPECT_EQ(window().windowTitle(), window().BaseCaption());
    TypeInto(Edit(refused.edit), "");
    PressSpace(*Find<QCheckBox>("CBSN"));
  }
}

TEST_F(ProjectActionsTest, EmptySerialEditsOfAFirstStartSaveAsZero) {
  TypeInto(Edit("EdSN"), "");
  TypeInto(Edit("EdSNAddress"), "");
  const std::string path = chip_.file("first.avp");
  SaveAs(path);
  EXPECT_TRUE(dialogs_->messages.empty());
  ProjectSettings saved;
  // The 99s make sure that the zeros below are read from the file. With fresh fields, a reader
  // that skipped both elements could pass unnoticed.
  saved.serial_number = 99;
  saved.serial_number_address = 99;
  ASSERT_TRUE(LoadProjectFile(path, saved));
  EXPECT_EQ(saved.serial_number, 0);
  EXPECT_EQ(saved.serial_number_address, 0);
}

TEST_F(ProjectActionsTest, AProjectWrittenByHandFillsEveryControl) {
  const std::string path = chip_.file("by hand.avp");
  WriteBytes(path, ProjectText("ATtiny85"));
  LoadFrom(path);
  ASSERT_TRUE(dialogs_->messages.empty()) << dialogs_->messages[0].text.toStdString();
  EXPECT_EQ(SelectedDevice(), "ATtiny85");
  // The selected list entry and the core's device are separate state; a load has to move both, or
  // operations would run for another chip than the one shown.
  EXPECT_EQ(GetDeviceName(), "ATtiny85");
  EXPECT_EQ(Edit("EdFlashFile").text(), "/srv/fw & co/main.hex");
  EXPECT_EQ(Edit("EdEEPROMFile").text(), "/srv/fw & co/data.eep");
  // The file's decimal bytes appear as two hexadecimal digits: 225 is 14 * 16 + 1, so 0xE1; 217 is
  // 13 * 16 + 9, so 0xD9; 255 is 0xFF and 252 is 0xFC.
  EXPECT_EQ(Edit("EditFBLow").text(), "0xE1");
  EXPECT_EQ(Edit("EditFBHigh").text(), "0xD9");
  EXPECT_EQ(Edit("EditFBExtended").text(), "0xFF");
  EXPECT_EQ(Edit("EditLB").text(), "0xFC");
  EXPECT_EQ(Find<QComboBox>("CBFreq")->currentText(), "280 kHz");
  EXPECT_TRUE(Find<QCheckBox>("CBSN")->isChecked());
  EXPECT_TRUE(Edit("EdSN").isEnabled()) << "the serial controls follow CBSN";
  EXPECT_EQ(Edit("EdSN").text(), "4660");
  EXPECT_EQ(Edit("EdSNAddress").text(), "16");
  EXPECT_EQ(Find<QComboBox>("CBSNnob")->currentText(), "2");
  EXPECT_TRUE(Find<QRadioButton>("RBSNEEPROM")->isChecked());
  EXPECT_EQ(window().windowTitle(), ProjectCaption(path));

  const QString folder = FLASHET_SCREENSHOT_DIR;
  // mkpath also creates missing parent folders and succeeds if the folder is already there, so
  // repeated runs simply replace the picture.
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(window().grab().toImage().save(folder + "/project-loaded.png"));
}

// All other fields of this project are valid and differ from the window's. Had the load filled
// some controls before it looked up the device, the snapshots would differ.
TEST_F(ProjectActionsTest, AProjectWhoseDeviceIsMissingChangesNothing) {
  ClickListEntry(Devices(), "ATtiny85");
  const std::vector<QString> before = Snapshot();
  const std::string path = chip_.file("unknown.avp");
  WriteBytes(path, ProjectText("ATnothing99"));
  LoadFrom(path);
  ASSERT_EQ(dialogs_->messages.size(), 1U);
  EXPECT_EQ(dialogs_->messages[0].text, "Device ATnothing99 from project file is not supported!");
  EXPECT_EQ(Snapshot(), before) << "nor is the core left without the list's device";
}

// Four ways to be unreadable: no file, a required element left out, a fuse value that is not
// decimal ("D9" where 217 belongs), and text that is no XML. All end in the same message, and none
// may leave a part of the project behind.
TEST_F(ProjectActionsTest, AProjectThatCannotBeReadWholeChangesNothing) {
  struct Case {
    const char* name;
    std::string text;  // empty: the file does not exist
  };
  const std::vector<QString> before = Snapshot();
  for (const Case& unreadable : {Case{"missing.avp", ""}, Case{"no-eeprom.avp", ProjectText("ATtiny85", "217", false)},
                                 Case{"bad-fuse.avp", ProjectText("ATtiny85", "D9")},
                                 Case{"not-xml.avp", "just some text"}}) {
    SCOPED_TRACE(unreadable.name);
    const std::string path = chip_.file(unreadable.name);
    if (!unreadable.text.empty()) WriteBytes(path, unreadable.text);
    dialogs_->messages.clear();
    LoadFrom(path);
    // ElementsAre also fixes the count: exactly one message. The list is cleared before each load
    // so that an earlier round's message cannot satisfy this one.
    EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre("Project file " + QString::fromStdString(path) + " could not be read."));
    EXPECT_EQ(Snapshot(), before);
  }
}

// The limit is the width of the edits: eight characters for the serial number and six for the
// address. 123456789 would fit in 32 bits but has nine digits, so it is refused instead of being
// cut short.
TEST_F(ProjectActionsTest, ASerialNumberLongerThanItsEditChangesNothing) {
  struct Case {
    const char* sn;
    const char* snaddr;
    const char* message;
  };
  const std::vector<QString> before = Snapshot();
  const std::string path = chip_.file("long.avp");
  for (const Case& misfit : {Case{"123456789", "16", "Serial number 123456789 from project file does not fit its field!"},
                             Case{"12345678", "1234567", "Start address 1234567 from project file does not fit its field!"}}) {
    SCOPED_TRACE(misfit.message);
    WriteBytes(path, ProjectText("ATtiny85", "217", true, misfit.sn, misfit.snaddr));
    dialogs_->messages.clear();
    LoadFrom(path);
    EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(misfit.message));
    EXPECT_EQ(Snapshot(), before);
  }
  // The longest numbers the edits hold come back whole.
  WriteBytes(path, ProjectText("ATtiny85", "217", true, "12345678", "123456"));
  LoadFrom(path);
  EXPECT_EQ(Edit("EdSN").text(), "12345678");
  EXPECT_EQ(Edit("EdSNAddress").text(), "123456");
}

// A number that is no 32-bit number was read as 0 and a negative one failed at the next write:
// either would change the serial number the next chip gets without a word.
TEST_F(ProjectActionsTest, SerialNumbersThatAreNoneOrNegativeChangeNothing) {
  // "-5" and "-1" are short enough for their edits, so it is the sign that gets them refused.
  // 99999999999 lies above 4294967295, and 0x1FFFFFFFF needs 33 bits. The messages quote the
  // number as the file spells it, not a converted value.
  struct Case {
    const char* sn;
    const char* snaddr;
    const char* message;
  };
  const std::vector<QString> before = Snapshot();
  const std::string path = chip_.file("misfit.avp");
  for (const Case& misfit :
       {Case{"99999999999", "16", "Serial number 99999999999 from project file does not fit its field!"},
        Case{"-5", "16", "Serial number -5 from project file does not fit its field!"},
        Case{"12", "-1", "Start address -1 from project file does not fit its field!"},
        Case{"12", "0x1FFFFFFFF", "Start address 0x1FFFFFFFF from project file does not fit its field!"}}) {
    SCOPED_TRACE(misfit.message);
    WriteBytes(path, ProjectText("ATtiny85", "217", true, misfit.sn, misfit.snaddr));
    dialogs_->messages.clear();
    LoadFrom(path);
    EXPECT_THAT(dialogs_->MessageTexts(), ElementsAre(misfit.message));
    EXPECT_EQ(Snapshot(), before);
  }
}

// A clock number the list lacks would leave it blank and fail every operation.
TEST_F(ProjectActionsTest, AnIspClockOutOfRangeFallsBackTo100kHzAndSaysSo) {
  // The two values lie on either side of the valid numbers. An unknown clock does not stop the
  // load: the rest of the project is taken, and the replacement is told in the log, not in a
  // message box.
  const std::string path = chip_.file("clock.avp");
  for (const char* clock : {"9", "-1"}) {
    SCOPED_TRACE(clock);
    std::string text = ProjectText("ATmega328P");
    // The 11 characters replaced are "<ispfreq>" (9), the digit 4 and the "<" that opens the
    // closing tag. If ProjectText gets another clock number, find no longer matches and replace
    // throws.
    text.replace(text.find("<ispfreq>4<"), 11, std::string("<ispfreq>") + clock + "<");
    WriteBytes(path, text);
    dialogs_->messages.clear();
    LoadFrom(path);
    EXPECT_TRUE(dialogs_->messages.empty());
    EXPECT_EQ(Find<QComboBox>("CBFreq")->currentText(), "100 kHz");
    // The log still holds the line of the round before, but the text carries the clock number, so
    // each round needs a line of its own.
    EXPECT_THAT(LogTexts(window()),
                ::testing::Contains("There is no ISP clock number " + QString(clock) + "; 100 kHz is used instead."));
  }
  // A combo box without a current entry has index -1; index 3 shows that a real entry is selected.
  EXPECT_EQ(Find<QComboBox>("CBFreq")->currentIndex(), 3) << "every operation has its clock again";
}

// A project cannot unprogram SPIEN or program RSTDISBL: the chip would leave ISP for good.
TEST_F(ProjectActionsTest, AProjectNeverChangesAProtectedFuseField) {
  const std::string path = chip_.file("bricking.avp");
  // 89 is 0x59 (0101 1001) and differs from 0xD9 (1101 1001) only in bit 7. A fuse bit of 0 means
  // programmed, so taking the byte as it stands would turn the reset pin off. The edit has to show
  // 0xD9, with bit 7 still 1.
  WriteBytes(path, ProjectText("ATmega328P", "89"));  // 0x59: RSTDISBL programmed
  LoadFrom(path);
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_EQ(Edit("EditFBHigh").text(), "0xD9");
  EXPECT_THAT(LogTexts(window()), ::testing::Contains("Protected fuse bit RSTDISBL kept its state."));
}

// Follows one caption through its states: plain after a load, marked after the first edit, not
// marked twice after the second, and plain again under the new path once saved.
TEST_F(ProjectActionsTest, TheCaptionShowsTheProjectAndMarksChangesUntilSaved) {
  const std::string loaded = chip_.file("loaded.avp");
  WriteBytes(loaded, ProjectText("ATmega328P"));
  LoadFrom(loaded);
  EXPECT_EQ(window().windowTitle(), ProjectCaption(loaded));
  TypeInto(Edit("EditFBHigh"), "0xD8");
  EXPECT_EQ(window().windowTitle(), ProjectCaption(loaded) + "*");
  TypeInto(Edit("EditFBLow"), "0xE2");
  EXPECT_EQ(window().windowTitle(), ProjectCaption(loaded) + "*") << "one marker only";
  const std::string saved = chip_.file("saved.avp");
  SaveAs(saved);
  EXPECT_EQ(window().windowTitle(), ProjectCaption(saved));
  LoadFrom(loaded);
  EXPECT_EQ(window().windowTitle(), ProjectCaption(loaded));
  // The changed fuse went to saved.avp alone. The project loaded first still has its 217 on disk,
  // so loading it again brings 0xD9 back.
  EXPECT_EQ(Edit("EditFBHigh").text(), "0xD9");
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(ProjectActionsTest, WithoutASelectedEntryTheCurrentDeviceIsSaved) {
  ClickListEntry(Devices(), "ATtiny85");
  const QList<QListWidgetItem*> entry = Devices().findItems("ATtiny85", Qt::MatchExactly);
  // Ctrl+click on the selected entry takes the selection away. visualItemRect gives viewport
  // coordinates, so the click has to go to the viewport and not to the list itself.
  QTest::mouseClick(Devices().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Devices().visualItemRect(entry.first()).center());
  // Makes sure the click did deselect; with the entry still selected, the test would pass without
  // showing anything.
  ASSERT_EQ(SelectedDevice(), "");
  const std::string path = chip_.file("current.avp");
  SaveAs(path);
  ProjectSettings saved;
  ASSERT_TRUE(LoadProjectFile(path, saved));
  EXPECT_EQ(saved.device_name, "ATtiny85");
}

TEST_F(ProjectActionsTest, AFailedSaveLeavesTheOldFileWholeAndTheCaptionAsItWas) {
  const std::string folder = chip_.file("locked");
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/job.avp";
  WriteBytes(path, ProjectText("ATtiny85"));
  // Neither a temporary file beside it nor a write in place is possible.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  // Read and execute still let the file be reached, but without the write right no entry can be
  // created or renamed in the folder. The rights are taken after WriteBytes, which needs them.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  {
    // The guard lasts for this block only, so it has ended when the folder gets its rights back
    // below.
    const ScopedNoFileRightsOverride as_a_user;
    SaveAs(path);
  }
  // Restored before the first ASSERT, which would leave the test on failure: a folder without the
  // write right cannot be emptied afterwards.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  ASSERT_EQ(dialogs_->messages.size(), 1U);
  EXPECT_EQ(dialogs_->messages[0].icon, gui::MessageIcon::kError);
  // Only the path and the colon are fixed; the reason after them is left open.
  EXPECT_THAT(dialogs_->messages[0].text.toStdString(), ::testing::StartsWith(path + ": "));
  EXPECT_EQ(ReadBytes(path), ProjectText("ATtiny85"));
  EXPECT_EQ(window().windowTitle(), window().BaseCaption());
}

}  // namespace
}  // namespace flashet::test

namespace flashet::test {
namespace {

// In flash_edit and eeprom_edit, "@" stands for the full path of the opened file, which is known
// only when the test runs. Any other text is what the project loaded before has put there.
struct OpenedFileCase {
  const char* name;
  const char* file;
  const char* flash_edit;   // what the edits hold afterwards
  const char* eeprom_edit;
};

// Inherits the window and the helpers of ProjectActionsTest, so each parameter runs against a
// newly opened window.
class LoadSettingsMemoryFileTest : public ProjectActionsTest,
                                   public ::testing::WithParamInterface<OpenedFileCase> {};

// A memory file chosen in Load settings goes into its edit, as a drop puts it there, and the
// caption keeps its project; no "could not be read" about a file that is no project.
TEST_P(LoadSettingsMemoryFileTest, GoesIntoItsEditAsADropWould) {
  // The project comes first so that both edits hold known paths. The edit that the memory file
  // does not belong to can then be seen to keep its own.
  const std::string project = chip_.file("job.avp");
  WriteBytes(project, ProjectText("ATmega328P"));
  LoadFrom(project);
  const QString caption = window().windowTitle();
  ASSERT_EQ(caption, ProjectCaption(project));

  const std::string file = chip_.file(GetParam().file);
  LoadFrom(file);
  EXPECT_TRUE(dialogs_->messages.empty()) << dialogs_->MessageTexts().front().toStdString();
  EXPECT_EQ(Edit("EdFlashFile").text(), QString(GetParam().flash_edit).replace("@", QString::fromStdString(file)));
  EXPECT_EQ(Edit("EdEEPROMFile").text(), QString(GetParam().eeprom_edit).replace("@", QString::fromStdString(file)));
  // Putting the file into an edit counts as a change to the project, hence the "*" after the
  // unchanged caption.
  EXPECT_EQ(window().windowTitle(), caption + "*") << "the project lost its caption";
}

// The upper-case entry shows that the extension is recognised whatever its case. Names become part
// of the test names, so they have to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadSettingsMemoryFileTest,
    ::testing::Values(OpenedFileCase{"Hex", "firmware.hex", "@", "/srv/fw & co/data.eep"},
                      OpenedFileCase{"UpperCaseHex", "FIRMWARE.HEX", "@", "/srv/fw & co/data.eep"},
                      OpenedFileCase{"Eep", "data.eep", "/srv/fw & co/main.hex", "@"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace flashet::test
