// Where the window opens: the placing rule over a table of screens, then the real window on the
// offscreen screen storing its place when it closes and opening there again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "gui/reg_settings.h"
#include "gui/window_placement.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

struct PlaceCase {
  std::string name;
  QSize frame;
  std::optional<QPoint> stored;
  QList<QRect> screens;
  QPoint expected;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceFrameTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceFrameTest, TheFrameLandsOnAScreenThatExists) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(gui::PlaceFrame(c.frame, c.stored, c.screens), c.expected);
}

const QSize kWindow(741, 680);
const QRect kFullHd(0, 0, 1920, 1040);           // a panel at the bottom
const QRect kRightOfIt(1920, 0, 1280, 1024);

INSTANTIATE_TEST_SUITE_P(
    Screens, PlaceFrameTest,
    ::testing::Values(
        PlaceCase{"FirstStartCentred", kWindow, {}, {kFullHd}, {589, 180}},
        PlaceCase{"StoredPlaceKept", kWindow, QPoint(100, 50), {kFullHd}, {100, 50}},
        PlaceCase{"StoredOnTheSecondScreen", kWindow, QPoint(2000, 100), {kFullHd, kRightOfIt}, {2000, 100}},
        // The second monitor was unplugged: back to the primary one, centred.
        PlaceCase{"ScreenRemoved", kWindow, QPoint(2000, 100), {kFullHd}, {589, 180}},
        PlaceCase{"HangingOverTheRightEdge", kWindow, QPoint(1500, 900), {kFullHd}, {1179, 360}},
        PlaceCase{"AboveTheTop", kWindow, QPoint(300, -200), {kFullHd}, {300, 0}},
        // QT_SCALE_FACTOR=2 on 1280x1024: 640x512 device-independent pixels, smaller than the
        // window. Centring put it at x = -50; its top-left corner stays on the screen instead.
        PlaceCase{"LargerThanAScaledScreen", kWindow, {}, {QRect(0, 0, 640, 512)}, {0, 0}},
        PlaceCase{"LargerThanAScaledSecondScreen", kWindow, QPoint(700, 10), {QRect(0, 0, 640, 512), QRect(640, 0, 640, 512)}, {640, 0}},
        PlaceCase{"PanelOnTheLeft", kWindow, QPoint(0, 0), {QRect(48, 0, 1872, 1080)}, {48, 0}}),
    [](const auto& param_info) { return param_info.param.name; });

class WindowPlacementTest : public WindowTest {};

TEST_F(WindowPlacementTest, ThePlaceIsStoredOnClosingAndRestoredOnTheNextStart) {
  gui::TForm1& first = OpenWindow();
  const QRect screen = first.screen()->availableGeometry();
  // The offscreen screen is lower than the window: only its left can move freely.
  const QPoint place(screen.left() + 40, screen.top());
  ASSERT_NE(first.frameGeometry().topLeft(), place) << "the first start is centred";
  first.move(place);
  QApplication::processEvents();
  // The client area's corner is what is kept: the frame around it is the window manager's.
  const QPoint client = first.geometry().topLeft();
  ASSERT_NE(client, place) << "the offscreen platform draws no frame: the case shows nothing";
  CloseWindow();
  EXPECT_EQ(gui::StoredWindowPlace(), client);

  gui::TForm1& second = OpenWindow();
  EXPECT_EQ(second.frameGeometry().topLeft(), place);
}

TEST_F(WindowPlacementTest, APlaceOffEveryScreenOpensOnTheScreen) {
  gui::WriteIntSetting(gui::kWindowLeftSetting, -5000);
  gui::WriteIntSetting(gui::kWindowTopSetting, 4000);
  gui::TForm1& form = OpenWindow();
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(form.frameGeometry().topLeft()))
      << form.frameGeometry().left() << "," << form.frameGeometry().top();
}

}  // namespace
}  // namespace flashet::test
