// The caption composed from what the window shows, and which programmer it names: tables of
// cases, then the real window on the virtual programmer picked by FLASHET_PROGRAMMER.
#include <gtest/gtest.h>

#include <QComboBox>
#include <filesystem>

#include "core/project_file.h"
#include "gui/programmer_in_caption.h"
#include "gui/project_actions.h"
#include "gui/window_caption.h"
#include "tests/gui/support/window_fixture.h"
#include "tests/support/scoped_env.h"

namespace flashet::test {
namespace {

// The two table cases call WindowCaption::Text and gui::ProgrammerToName on plain values and need
// no window. The fixture cases set or clear FLASHET_PROGRAMMER before OpenWindow, then read the
// title, in one of them again after a project is loaded and changed. The tables build on kBase,
// while the window cases ask the window for its BaseCaption and so hold for any version.
const QString kBase = "Flashet AVR v.1.2.3.4";

struct CaptionCase {
  const char* name;
  // Filled in the order base text, project path, modified flag, programmer; an empty path or
  // programmer drops its part together with the separator.
  gui::WindowCaption caption;
  QString text;
};

// The asterisk belongs to the path: a change with an empty path gives the bare base, while a
// changed /jobs/a.avp gives " - /jobs/a.avp*". The path "a - b.avp" contains the separator itself
// and must come through unaltered.
TEST(WindowCaption, ShowsTheProjectItsMarkerAndTheProgrammerInThatOrder) {
  const CaptionCase cases[] = {
      {"nothing loaded", {kBase, "", false, ""}, kBase},
      {"a change without a project marks nothing", {kBase, "", true, ""}, kBase},
      {"a project", {kBase, "/jobs/a - b.avp", false, ""}, kBase + " - /jobs/a - b.avp"},
      {"a changed project", {kBase, "/jobs/a.avp", true, ""}, kBase + " - /jobs/a.avp*"},
      {"a programmer", {kBase, "", false, "A1B2C3"}, kBase + " - programmer A1B2C3"},
      {"all of it", {kBase, "/jobs/a.avp", true, "/dev/hidraw3"},
       kBase + " - /jobs/a.avp* - programmer /dev/hidraw3"},
  };
  for (const CaptionCase& c : cases) EXPECT_EQ(c.caption.Text(), c.text) << c.name;
}

struct NameCase {
  const char* name;
  std::optional<std::string> wanted;
  std::vector<ListedProgrammer> attached;
  std::string shown;
};

// A picked name is shown as it was given, so /dev/hidraw3 stays a path although that programmer
// has the serial number A1B2C3. With no pick, one programmer or none gives an empty name, and
// several give the first one's serial number, or its path when that is empty.
TEST(ProgrammerToName, NamesAPickedProgrammerOrTheOneInUseAmongSeveral) {
  const ListedProgrammer first{"A1B2C3", "/dev/hidraw3"};
  const ListedProgrammer second{"D4E5F6", "/dev/hidraw4"};
  const ListedProgrammer unnamed{"", "/dev/hidraw5"};
  const NameCase cases[] = {
      {"one attached, none picked", std::nullopt, {first}, ""},
      {"none attached", std::nullopt, {}, ""},
      {"picked by serial number", "D4E5F6", {first, second}, "D4E5F6"},
      {"picked by path, as the variable names it", "/dev/hidraw3", {first}, "/dev/hidraw3"},
      {"several, none picked: the first listed", std::nullopt, {first, second}, "A1B2C3"},
      {"several, the first without a serial number", std::nullopt, {unnamed, first}, "/dev/hidraw5"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(gui::ProgrammerToName(c.wanted, c.attached), c.shown) << c.name;
}

class ProgrammerCaptionTest : public WindowTest {};

TEST_F(ProgrammerCaptionTest, APickedProgrammerFollowsTheProjectAndItsMarker) {
  const std::string socket = std::filesystem::path(chip_.folder()).filename().string();
  // Has to be in force before OpenWindow, so that the window opens with this programmer picked.
  const ScopedEnv picked("FLASHET_PROGRAMMER", socket);
  OpenWindow();
  const QString suffix = QString::fromStdString(" - programmer " + socket);
  EXPECT_EQ(window().windowTitle(), window().BaseCaption() + suffix);

  const std::string path = chip_.folder() + "/job.avp";
  SaveProjectFile(path, BenchJobProject());
  gui::LoadProjectFrom(window(), QString::fromStdString(path));
  EXPECT_EQ(window().windowTitle(), window().BaseCaption() + " - " + QString::fromStdString(path) + suffix);
  // BenchJobProject stores clock 3, so index 5 is a real change; the asterisk must land between
  // the path and the programmer.
  Find<QComboBox>("CBFreq")->setCurrentIndex(5);
  EXPECT_EQ(window().windowTitle(),
            window().BaseCaption() + " - " + QString::fromStdString(path) + "*" + suffix);
  EXPECT_TRUE(window().ProjectModified());
}

TEST_F(ProgrammerCaptionTest, ASingleProgrammerNotPickedIsNotNamed) {
  const ScopedEnv unpicked("FLASHET_PROGRAMMER", std::nullopt);
  OpenWindow();
  EXPECT_EQ(window().windowTitle(), window().BaseCaption());
}

}  // namespace
}  // namespace flashet::test
