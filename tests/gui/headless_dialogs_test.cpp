// The headless dialogs that whole-process runs answer through the environment.
#include "gui/headless_dialogs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "gui/dialogs.h"
#include "gui/qt_dialogs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace flashet::test {
namespace {

using gui::MessageAnswer;
using gui::MessageButtons;
using gui::MessageIcon;
using ::testing::ElementsAre;

// The dialogs under test write to a temporary stream that the fixture owns, and Report reads it
// back. Both answer variables are unset for every test, so values from the developer's shell
// cannot answer a dialog; a test that wants answers sets its own ScopedEnv on top.
class HeadlessDialogsTest : public ::testing::Test {
 protected:
  // Everything the dialogs wrote to their report stream so far, line by line.
  std::vector<std::string> Report() {
    // The stream is used for writing and reading, and C requires a flush or a repositioning
    // between the two. Rewinding also makes each call return the whole report, not just the lines
    // added since the last one.
    std::fflush(report_.get());
    std::rewind(report_.get());
    std::vector<std::string> lines;
    char buffer[1024];
    // A line longer than 1023 characters would come back as several entries, since fgets stops
    // when the buffer is full.
    while (std::fgets(buffer, sizeof buffer, report_.get()) != nullptr) {
      std::string line(buffer);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // The title is the part that the report lines repeat, so tests tell their requests apart by it.
  static gui::FileDialogRequest Request(const char* title) {
    gui::FileDialogRequest request;
    request.title = title;
    request.filter = "Intel hex|*.hex|Wszystkie pliki|*.*";
    return request;
  }

  TempDir folder_;
  // The dialogs get the raw pointer while the fixture keeps ownership; closing the stream also
  // deletes the temporary file.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> report_{std::tmpfile(), &std::fclose};
  ScopedEnv no_answers_{"FLASHET_DIALOG_ANSWERS", std::nullopt};
  ScopedEnv no_file_{"FLASHET_DIALOG_FILE", std::nullopt};
};

TEST_F(HeadlessDialogsTest, EveryBoxWritesOneLineAndTakesItsFirstButton) {
  gui::HeadlessDialogs dialogs(report_.get());
  EXPECT_EQ(dialogs.ShowMessage(nullptr, MessageIcon::kError, "AVR devices data files not found!",
                                MessageButtons::kOk),
            MessageAnswer::kOk);
  EXPECT_EQ(dialogs.ShowMessage(nullptr, MessageIcon::kQuestion, "Overwrite?", MessageButtons::kYesNo),
            MessageAnswer::kYes);
  // The line break in the text becomes a space, which keeps the report at one line for each box.
  EXPECT_EQ(dialogs.ShowMessage(nullptr, MessageIcon::kWarning, "Two\nlines", MessageButtons::kOkCancel),
            MessageAnswer::kOk);
  EXPECT_THAT(Report(), ElementsAre("AVR devices data files not found!", "Overwrite?", "Two lines"));
}

TEST_F(HeadlessDialogsTest, AnswersFileAnswersFileDialogsInOrderAndAnEmptyLineCancels) {
  const std::string answers = folder_.file("answers");
  // Three lines for four requests: a path, an empty line that cancels, a path, and then nothing
  // left, which cancels too. The unnamed stream closes at the end of this statement, so the file
  // is complete before the dialogs are made.
  std::ofstream(answers) << "/tmp/flash.hex\n\n/tmp/eeprom.eep\n";
  const ScopedEnv from_file("FLASHET_DIALOG_ANSWERS", answers);
  // With both variables set the answers file wins, even once it has run out: the fourth request is
  // cancelled and does not fall back to this path.
  const ScopedEnv ignored("FLASHET_DIALOG_FILE", "/tmp/never.hex");
  gui::HeadlessDialogs dialogs(report_.get());
  EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("Flash file")), "/tmp/flash.hex");
  EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("Save flash")), std::nullopt);
  EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("EEPROM file")), "/tmp/eeprom.eep");
  EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("One too many")), std::nullopt);
  EXPECT_THAT(Report(), ElementsAre("File dialog: Flash file: /tmp/flash.hex",
                                    "File dialog: Save flash: cancelled",
                                    "File dialog: EEPROM file: /tmp/eeprom.eep",
                                    "File dialog: One too many: cancelled"));
}

TEST_F(HeadlessDialogsTest, OneFileAnswersEveryDialogAndNoneCancels) {
  {
    // The block ends this setting, so the dialogs made after it find neither variable and cancel.
    const ScopedEnv every("FLASHET_DIALOG_FILE", "/tmp/project.avp");
    gui::HeadlessDialogs dialogs(report_.get());
    EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("Load")), "/tmp/project.avp");
    EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("Save")), "/tmp/project.avp");
  }
  gui::HeadlessDialogs unanswered(report_.get());
  EXPECT_EQ(unanswered.ChooseFile(nullptr, Request("Load")), std::nullopt);
}

TEST_F(HeadlessDialogsTest, AnUnreadableAnswersFileSaysSoAndCancels) {
  // The name lies in the test's own folder, where nothing creates it, so opening it has to fail.
  const ScopedEnv from_file("FLASHET_DIALOG_ANSWERS", folder_.file("missing"));
  gui::HeadlessDialogs dialogs(report_.get());
  EXPECT_EQ(dialogs.ChooseFile(nullptr, Request("Load")), std::nullopt);
  const std::vector<std::string> report = Report();
  // The request leaves two lines, and the first must be the complaint about the answers file. Only
  // its beginning is compared, so the wording after "cannot be read" is free to vary.
  ASSERT_EQ(report.size(), 2u);
  EXPECT_THAT(report[0], ::testing::StartsWith("File dialog answers " + folder_.file("missing") +
                                                " cannot be read"));
}

TEST_F(HeadlessDialogsTest, AUrlIsReportedNotOpened) {
  gui::HeadlessDialogs dialogs(report_.get());
  // The call reports success although no browser is started, so the calling code carries on as it
  // would for a person.
  EXPECT_TRUE(dialogs.OpenUrl(QUrl("https://flashet.example.org/")));
  EXPECT_THAT(Report(), ElementsAre("Open URL: https://flashet.example.org/"));
}

// MakeDialogs is called anew under each setting, and the type of the object it returns shows the
// choice. The temporary lives until the end of its statement, long enough for the cast and the
// comparison with null.
TEST(DialogsChoiceTest, TheEnvironmentChoosesHeadlessDialogs) {
  {
    const ScopedEnv headless("FLASHET_HEADLESS", "1");
    EXPECT_NE(dynamic_cast<gui::HeadlessDialogs*>(gui::MakeDialogs().get()), nullptr);
  }
  const ScopedEnv person("FLASHET_HEADLESS", std::nullopt);
  EXPECT_NE(dynamic_cast<gui::QtDialogs*>(gui::MakeDialogs().get()), nullptr);
}

// Names and patterns alternate between the bars; each pair becomes "name (pattern)" and pairs are
// joined by ";;".
TEST(QtNameFiltersTest, TurnsBarSeparatedPairsIntoQtFilters) {
  EXPECT_EQ(gui::QtNameFilters("Intel hex|*.hex|Wszystkie pliki|*.*"),
            "Intel hex (*.hex);;Wszystkie pliki (*.*)");
  EXPECT_EQ(gui::QtNameFilters("Intel hex|*.hex|EEPROM Intel hex|*.eep|Wszystkie pliki|*.*"),
            "Intel hex (*.hex);;EEPROM Intel hex (*.eep);;Wszystkie pliki (*.*)");
  // A single pair gets no separator, and the space before the bar is dropped, so just one space
  // stands before the parenthesis.
  EXPECT_EQ(gui::QtNameFilters("Flashet AVR project |*.avp"), "Flashet AVR project (*.avp)");
}

}  // namespace
}  // namespace flashet::test
