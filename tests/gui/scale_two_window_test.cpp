// The window with QT_SCALE_FACTOR=2 on the offscreen screen (1280x1024 pixels, so 640x512
// device-independent ones, smaller than the window): it opens with its top-left corner on the
// screen, fits the screen's height with its panels scrolling above the log, and its picture
// is written to <build>/screenshots/window-scale-2.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

// Qt reads the factor once, when the application is made in main: it is set while the program
// loads. (The test's ENVIRONMENT property carries only its first entry to the process.)
const bool kScaleFactorSet = qputenv("QT_SCALE_FACTOR", "2");

class ScaleTwoWindowTest : public WindowTest {};

TEST_F(ScaleTwoWindowTest, OpensOnTheScreenAndIsDrawnAtTwiceItsSize) {
  ASSERT_TRUE(kScaleFactorSet);
  gui::TForm1& form = OpenWindow();
  ASSERT_EQ(form.devicePixelRatio(), 2.0) << "QT_SCALE_FACTOR=2 did not reach the window";
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_EQ(form.frameGeometry().topLeft(), screen.topLeft());
  const QImage image = form.grab().toImage();
  EXPECT_EQ(image.width(), 2 * 741);
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(image.save(folder + "/window-scale-2.png"));
}

TEST_F(ScaleTwoWindowTest, OnAScreenLowerThanTheWindowThePanelsScrollAboveTheLog) {
  gui::TForm1& form = OpenWindow();
  const QRect screen = form.screen()->availableGeometry();
  ASSERT_LT(screen.height(), 620) << "the screen is as high as the window: the case shows nothing";
  EXPECT_LE(form.frameGeometry().bottom(), screen.bottom()) << "the window reaches below the screen";
  auto* area = Find<QScrollArea>("PanelsArea");
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << "the panels cannot be scrolled";
  const QWidget* log = Find<QWidget>("RichEdit1");
  EXPECT_EQ(log->geometry().bottom(), form.height() - 1) << "the log is not at the window's foot";
  EXPECT_LE(area->geometry().bottom(), log->geometry().top()) << "the panels reach under the log";
  // The last button of the page comes into view when scrolled to.
  QWidget* save = Find<QWidget>("BtnSaveSettings");
  area->ensureWidgetVisible(save);
  const QRect shown(save->mapTo(area->viewport(), QPoint(0, 0)), save->size());
  EXPECT_TRUE(area->viewport()->rect().contains(shown)) << "Save settings cannot be reached";
}

}  // namespace
}  // namespace flashet::test
