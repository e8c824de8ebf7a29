// The window with QT_SCALE_FACTOR=2 on the offscreen screen (800x600 pixels, so 400x300
// device-independent ones, smaller than the window): it opens with its top-left corner on the
// screen, and its picture is written to <build>/screenshots/window-scale-2.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>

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

}  // namespace
}  // namespace flashet::test
