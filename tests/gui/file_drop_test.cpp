// Files dragged onto the window: the decision for each URL (a table), then real drop events sent
// to the real widgets, as a file manager's drag delivers them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>

#include "core/project_file.h"
#include "gui/file_drop.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

using gui::DropTarget;

// One row of the table: the URLs in drop order, the place they land on, and what the plan should
// hold. An empty optional means that the plan must leave that file alone, which is checked as
// strictly as a path.
struct PlanCase {
  std::string name;
  std::vector<QString> urls;
  DropTarget target;
  std::optional<QString> flash, eeprom, project;
  int refusals = 0;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class DropPlanTest : public ::testing::TestWithParam<PlanCase> {};

// All four results are compared in every case, so a file that lands in the wrong field fails
// twice: once where it is missing and once where it turns up.
TEST_P(DropPlanTest, EachUrlGoesWhereItsKindBelongs) {
  const PlanCase& c = GetParam();
  QList<QUrl> urls;
  for (const QString& url : c.urls) urls << QUrl(url);
  const gui::DropPlan plan = gui::PlanDrop(urls, c.target);
  EXPECT_EQ(plan.flash_file, c.flash);
  EXPECT_EQ(plan.eeprom_file, c.eeprom);
  EXPECT_EQ(plan.project, c.project);
  EXPECT_EQ(plan.refusals.size(), c.refusals) << plan.refusals.join("\n").toStdString();
}

// On an edit the edit decides: data.hex goes to EEPROM when dropped on the EEPROM edit, and a
// second file is passed over without a refusal. On the window the suffix decides, in either case
// of letters: .hex and .elf go to flash, .eep to EEPROM, .avp is a project and .txt is refused. A
// refused URL does not stop the others, so the sftp case still yields /fw/b.hex with one refusal.
// Paths come out decoded, "a%20b.avp" as "a b.avp". The last argument turns each case's name into
// the test's name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Urls, DropPlanTest,
    ::testing::Values(
        PlanCase{"HexOnFlashEdit", {"file:///fw/blink.hex"}, DropTarget::kFlashEdit, "/fw/blink.hex", {}, {}, 0},
        PlanCase{"HexOnEEPROMEdit", {"file:///fw/data.hex"}, DropTarget::kEEPROMEdit, {}, "/fw/data.hex", {}, 0},
        PlanCase{"FirstFileOnAnEdit", {"file:///a.hex", "file:///b.hex"}, DropTarget::kFlashEdit, "/a.hex", {}, {}, 0},
        PlanCase{"EepOnWindow", {"file:///fw/blink.eep"}, DropTarget::kWindow, {}, "/fw/blink.eep", {}, 0},
        PlanCase{"HexAndEepTogether",
                 {"file:///fw/blink.hex", "file:///fw/blink.eep"},
                 DropTarget::kWindow,
                 "/fw/blink.hex",
                 "/fw/blink.eep",
                 {},
                 0},
        PlanCase{"UpperCaseSuffix", {"file:///FW/MAIN.HEX"}, DropTarget::kWindow, "/FW/MAIN.HEX", {}, {}, 0},
        PlanCase{"ElfOnWindow", {"file:///fw/blink.elf"}, DropTarget::kWindow, "/fw/blink.elf", {}, {}, 0},
        PlanCase{"ProjectOnWindow", {"file:///jobs/a%20b.avp"}, DropTarget::kWindow, {}, {}, "/jobs/a b.avp", 0},
        PlanCase{"OtherFileOnWindow", {"file:///notes.txt"}, DropTarget::kWindow, {}, {}, {}, 1},
        PlanCase{"WebUrlRefused", {"https://example.org/blink.hex"}, DropTarget::kFlashEdit, {}, {}, {}, 1},
        PlanCase{"SftpUrlRefusedLocalTaken",
                 {"sftp://host/fw/a.hex", "file:///fw/b.hex"},
                 DropTarget::kWindow,
                 "/fw/b.hex",
                 {},
                 {},
                 1}),
    [](const auto& param_info) { return param_info.param.name; });

// Sends the drag's enter and drop to `target` as the platform does; true when it was accepted.
bool DropUrls(QWidget& target, const QList<QUrl>& urls, QPoint at = {5, 5}) {
  // The events keep only a pointer to this data, so it has to outlive both of them.
  QMimeData data;
  data.setUrls(urls);
  data.setText(urls.value(0).toString());  // file managers send the URL as text too
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The enter must come before the drop: QApplication offers it to the widget and then to its
  // parents, and remembers which one took it as the receiver of the drop. That is how a drop on a
  // panel can reach the window.
  QApplication::sendEvent(&target, &enter);
  // A drag nobody accepts gets no drop, just as on a real desktop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

class FileDropTest : public WindowTest {
 protected:
  void SetUp() override { OpenWindow(); }
};

TEST_F(FileDropTest, AFileUrlDroppedOnAnEditBecomesItsPathNotTheUrlText) {
  const QString flash = EmptyHexFile("main.hex");
  const QString eeprom = EmptyHexFile("data.hex");
  // Both files end in .hex, so only the edit they are dropped on can tell them apart.
  ASSERT_TRUE(DropUrls(*Find<QWidget>("EdFlashFile"), {QUrl::fromLocalFile(flash)}));
  ASSERT_TRUE(DropUrls(*Find<QWidget>("EdEEPROMFile"), {QUrl::fromLocalFile(eeprom)}));
  EXPECT_EQ(Find<QLineEdit>("EdFlashFile")->text(), flash);
  EXPECT_EQ(Find<QLineEdit>("EdEEPROMFile")->text(), eeprom);
}

TEST_F(FileDropTest, FilesDroppedOnAPanelGoToTheirEditsByKind) {
  const QString flash = EmptyHexFile("blink.hex");
  const QString eeprom = EmptyHexFile("blink.eep");
  // The Other functions panel takes no drops itself: the window does.
  ASSERT_TRUE(DropUrls(*Find<QWidget>("PanelOtherFunctions"), {QUrl::fromLocalFile(eeprom), QUrl::fromLocalFile(flash)}));
  EXPECT_EQ(Find<QLineEdit>("EdFlashFile")->text(), flash);
  EXPECT_EQ(Find<QLineEdit>("EdEEPROMFile")->text(), eeprom);
}

TEST_F(FileDropTest, AProjectDroppedOnTheWindowLoadsLikeCtrlO) {
  ProjectSettings project = BenchJobProject();
  project.flash_file = "/srv/fw/tiny.hex";
  project.eeprom_file = "/srv/fw/tiny.eep";
  project.isp_clock = 2;
  // The space in the name is encoded in the URL and must come back as a space, both for loading
  // the file and in the window's title.
  const std::string path = chip_.file("tiny job.avp");
  SaveProjectFile(path, project);
  ASSERT_TRUE(DropUrls(window(), {QUrl::fromLocalFile(QString::fromStdString(path))}));
  EXPECT_EQ(Find<QLineEdit>("EdFlashFile")->text(), "/srv/fw/tiny.hex");
  EXPECT_EQ(window().windowTitle(), window().BaseCaption() + " - " + QString::fromStdString(path));
  EXPECT_TRUE(dialogs_->file_requests.empty()) << "a dropped project needs no file dialog";
}

TEST_F(FileDropTest, NonLocalUrlsAreRefusedWithALogLineAndChangeNothing) {
  // The edit gets a text of its own first, so that a refused URL which overwrote or cleared it
  // would show.
  Find<QLineEdit>("EdFlashFile")->setText("/fw/kept.hex");
  // The drop itself is accepted although its URL is refused: the window takes the event and
  // reports the refusal in the log. A true result from DropUrls therefore does not mean that a
  // file was taken.
  ASSERT_TRUE(DropUrls(*Find<QWidget>("EdFlashFile"), {QUrl("https://example.org/fw/blink.hex")}));
  EXPECT_EQ(Find<QLineEdit>("EdFlashFile")->text(), "/fw/kept.hex");
  const std::vector<LogLine> log = ReadLog(window());
  ASSERT_FALSE(log.empty());
  // The refusal has to be the last line of the log, in red, and name the URL in full.
  EXPECT_EQ(log.back().text, "Only local files can be dropped; https://example.org/fw/blink.hex was refused.");
  EXPECT_EQ(log.back().colour, QColor(Qt::red));
}

// Dragged text that is no URL stays the edit's own business.
TEST_F(FileDropTest, PlainTextDragsAreLeftToTheEdit) {
  QMimeData data;
  // Only text is set and no URL list, which is what sets this drag apart from those of DropUrls.
  data.setText("typed");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Sent straight to the window, which has no parent to pass it on to, so the result is the
  // window's own decision. No drop follows, as the enter alone settles the matter.
  QApplication::sendEvent(&window(), &enter);
  EXPECT_FALSE(enter.isAccepted()) << "the window took a drag without files";
}

}  // namespace
}  // namespace flashet::test
