// The recent projects of "Load settings": kept in the settings store, newest first, five at most,
// offered in the button's context menu; a project whose file is gone leaves the list with a line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "core/project_file.h"
#include "gui/recent_projects.h"
#include "gui/reg_settings.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using ::testing::ElementsAre;

// Tests fill the list either by loading and saving in the window or directly with
// RememberRecentProject. Both end in the same store, which ReadRecentProjects reads back.
class RecentProjectsTest : public WindowTest {
 protected:
  void SetUp() override { OpenWindow(); }
  // Writes the file with the core and not through the window, so making a project does not put it
  // on the recent list. The flash file is what tells one loaded project from another.
  QString Project(const std::string& name, const std::string& flash_file) {
    ProjectSettings project;
    project.device_name = "ATmega328P";
    project.fuse_low = 0x62;
    project.fuse_high = 0xD9;
    project.flash_file = flash_file;
    project.isp_clock = 3;
    project.serial_number_length = 4;
    project.serial_number_in_flash = true;
    const std::string path = chip_.file(name);
    SaveProjectFile(path, project);
    return QString::fromStdString(path);
  }
  // Opens the button's context menu as a right click does; the menu shown.
  QMenu* OpenMenu() {
    QWidget* button = Find<QWidget>("BtnLoadSettings");
    // The event carries the same point twice, in the button's and in the screen's coordinates.
    // sendEvent returns after the button has handled it; without a popup the result is null, which
    // the callers check.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &click);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
};

TEST_F(RecentProjectsTest, LoadedAndSavedProjectsAreKeptNewestFirstFiveAtMost) {
  QStringList paths;
  // Six projects for five places: after the loads the list reads job6, job5, job4, job3, job2, and
  // job1 has dropped out.
  for (int n = 1; n <= 6; ++n) paths << Project("job" + std::to_string(n) + ".avp", "/fw/" + std::to_string(n) + ".hex");
  for (const QString& path : paths) {
    dialogs_->file_answers = {path};
    QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
  }
  dialogs_->file_answers = {paths[2]};  // loaded again: to the front, once
  QTest::keyClick(&window(), Qt::Key_O, Qt::ControlModifier);
  // Loading job3 again moves it to the front without a second entry: job3, job6, job5, job4, job2.
  // The indexes are one lower than the job numbers.
  EXPECT_THAT(gui::ReadRecentProjects(), ElementsAre(paths[2], paths[5], paths[4], paths[3], paths[1]));
  const QString saved = QString::fromStdString(chip_.file("saved.avp"));
  dialogs_->file_answers = {saved};
  QTest::keyClick(&window(), Qt::Key_S, Qt::ControlModifier);
  // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
  // instead of ending the program.
  EXPECT_EQ(gui::ReadRecentProjects().value(0), saved);
  // In the store, where every window of the account reads it.
  EXPECT_EQ(QString::fromStdString(gui::ReadStrSetting(gui::kRecentProjectsFirstSetting, "")), saved);
}

TEST_F(RecentProjectsTest, TheMenuLoadsTheChosenProject) {
  const QString first = Project("first.avp", "/fw/first.hex");
  const QString second = Project("second.avp", "/fw/second.hex");
  gui::RememberRecentProject(first);
  gui::RememberRecentProject(second);
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr) << "no menu on a right click";
  EXPECT_EQ(menu->objectName(), "PopupRecentProjects");
  // The newest project is entry 1, so the one remembered first is entry 2.
  auto* entry = menu->findChild<QAction*>("MIRecentProject2");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->text().endsWith(first)) << entry->text().toStdString();
  entry->trigger();
  menu->close();
  EXPECT_EQ(Find<QLineEdit>("EdFlashFile")->text(), "/fw/first.hex");
  EXPECT_EQ(window().windowTitle(), window().BaseCaption() + " - " + first);
  // The chosen entry already names the file, so no file dialog may have been asked.
  EXPECT_TRUE(dialogs_->file_requests.empty());
}

TEST_F(RecentProjectsTest, AMissingProjectLeavesTheListWithALogLine) {
  const QString kept = Project("kept.avp", "/fw/kept.hex");
  const QString gone = Project("gone.avp", "/fw/gone.hex");
  gui::RememberRecentProject(kept);
  gui::RememberRecentProject(gone);
  // Deleted after it was remembered, so the list still names it when the menu opens. Opening the
  // menu is enough to drop it; no entry has to be chosen.
  std::filesystem::remove(gone.toStdString());
  QMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // Two projects were remembered, so a second entry here would mean that the missing one is still
  // offered.
  EXPECT_EQ(menu->findChild<QAction*>("MIRecentProject2"), nullptr);
  menu->close();
  EXPECT_THAT(gui::ReadRecentProjects(), ElementsAre(kept));
  const std::vector<LogLine> log = ReadLog(window());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().text, "Project " + gone + " no longer exists; it was removed from the recent projects.");
}

}  // namespace
}  // namespace flashet::test
