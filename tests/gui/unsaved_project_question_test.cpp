// Closing with a modified project: the question, and each of its three answers, checked on the
// real window with the answers scripted and the project file read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

#include "core/project_file.h"
#include "gui/project_actions.h"
#include "gui/unsaved_project_question.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using gui::MessageAnswer;

class UnsavedProjectTest : public WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    SaveProjectFile(path_, BenchJobProject());
    gui::LoadProjectFrom(window(), QString::fromStdString(path_));
    ASSERT_FALSE(window().windowTitle().endsWith('*'));
  }
  // A change a user makes: another ISP clock.
  void ModifyProject() {
    Find<QComboBox>("CBFreq")->setCurrentIndex(5);
    ASSERT_TRUE(window().windowTitle().endsWith('*'));
  }
  int StoredClock() const {
    ProjectSettings project;
    EXPECT_TRUE(LoadProjectFile(path_, project));
    return project.isp_clock;
  }
  const std::string path_ = chip_.file("job.avp");
};

TEST_F(UnsavedProjectTest, AnUnchangedProjectClosesWithoutAQuestion) {
  CloseWindow();
  EXPECT_FALSE(window().isVisible());
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(UnsavedProjectTest, SaveWritesTheProjectToItsFileAndCloses) {
  ModifyProject();
  dialogs_->message_answers = {MessageAnswer::kSave};
  CloseWindow();
  ASSERT_EQ(dialogs_->messages.size(), 1U);
  EXPECT_EQ(dialogs_->messages[0].text,
            "The project " + QString::fromStdString(path_) + " has changed. Save it before closing?");
  EXPECT_EQ(dialogs_->messages[0].buttons, gui::MessageButtons::kSaveDiscardCancel);
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(StoredClock(), 5);
  EXPECT_EQ(settings_->stored, 1);
}

TEST_F(UnsavedProjectTest, DiscardClosesAndLeavesTheFileAsItWas) {
  ModifyProject();
  dialogs_->message_answers = {MessageAnswer::kDiscard};
  CloseWindow();
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(StoredClock(), 3);
  EXPECT_EQ(settings_->stored, 1);
}

TEST_F(UnsavedProjectTest, CancelKeepsTheWindowOpenAndStoresNothing) {
  ModifyProject();
  dialogs_->message_answers = {MessageAnswer::kCancel};
  CloseWindow();
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(StoredClock(), 3);
  EXPECT_EQ(settings_->stored, 0) << "a window that stays open stored its settings";
  EXPECT_TRUE(window().windowTitle().endsWith('*'));
}

// A project that cannot be saved (its folder is gone) keeps the window open: the change is not lost.
TEST_F(UnsavedProjectTest, ASaveThatFailsKeepsTheWindowOpen) {
  const std::string lost = chip_.file("gone/job.avp");
  window().ShowProjectInCaption(QString::fromStdString(lost));
  window().MarkModified();
  ASSERT_TRUE(window().windowTitle().endsWith('*'));
  dialogs_->message_answers = {MessageAnswer::kSave};
  CloseWindow();
  EXPECT_TRUE(window().isVisible());
  ASSERT_EQ(dialogs_->messages.size(), 2U);
  EXPECT_EQ(dialogs_->messages[1].icon, gui::MessageIcon::kError);
}

}  // namespace
}  // namespace flashet::test
