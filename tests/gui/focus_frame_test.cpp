// Keyboard focus plainly visible: Tab walks every control of the real window with ATmega328P
// selected, and each one, on a blue panel, a grey button bar or the white log, is framed in
// the window's focus colour on the picture the window draws.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include "gui/focus_frame.h"
#include "gui/window_style.h"
#include "tests/gui/support/user_input.h"
#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

class FocusFrameTest : public WindowTest {
 protected:
  void SetUp() override {
    OpenWindow();
    ClickListEntry(*Find<QListWidget>("LvDevices"), "ATmega328P");
    QApplication::processEvents();
  }
  // The rectangle the frame is drawn in, as the window's picture has it.
  QRect FrameOnPicture(const QImage& picture) {
    const auto* frame = window().findChild<gui::FocusFrame*>("FocusFrame");
    if (frame == nullptr || !frame->isVisible()) return {};
    const qreal ratio = picture.devicePixelRatio();
    return QRect(frame->geometry().topLeft() * ratio, frame->geometry().size() * ratio);
  }
};

// Each of the frame's four sides has the focus colour at its middle.
bool FramedOnPicture(const QImage& picture, const QRect& frame) {
  if (frame.isEmpty()) return false;
  const QColor colour = gui::kFocusFrameColour;
  const QPoint centre = frame.center();
  return picture.pixelColor(frame.left(), centre.y()) == colour &&
         picture.pixelColor(frame.right(), centre.y()) == colour &&
         picture.pixelColor(centre.x(), frame.top()) == colour &&
         picture.pixelColor(centre.x(), frame.bottom()) == colour;
}

TEST_F(FocusFrameTest, EveryControlTabReachesIsFramedInTheFocusColour) {
  Find<QWidget>("LvDevices")->setFocus();
  int framed = 0;
  for (int step = 0; step < 60; ++step) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const std::string name = focus->objectName().toStdString();
    const QImage picture = window().grab().toImage();
    const QRect frame = FrameOnPicture(picture);
    EXPECT_TRUE(FramedOnPicture(picture, frame)) << name << " has no visible focus frame";
    // Around the focused control, not some other place.
    const QRect control(focus->mapTo(&window(), QPoint(0, 0)), focus->size());
    EXPECT_TRUE(frame.intersects(control)) << name;
    ++framed;
    if (focus->objectName() == "RichEdit1") break;
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  EXPECT_GT(framed, 40) << "Tab never reached the log";
}

TEST_F(FocusFrameTest, TheFrameFollowsAClickAndLeavesWithTheFocus) {
  auto* check_box = Find<QWidget>("CBVerifyFlashAfterProgramming");
  QTest::mouseClick(check_box, Qt::LeftButton, {}, QPoint(6, check_box->height() / 2));
  QApplication::processEvents();
  const auto* frame = window().findChild<gui::FocusFrame*>("FocusFrame");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->framed(), check_box);
  const QImage picture = window().grab().toImage();
  EXPECT_TRUE(FramedOnPicture(picture, FrameOnPicture(picture)));
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(picture.save(folder + "/focus_frame.png"));

  check_box->clearFocus();
  QApplication::processEvents();
  EXPECT_FALSE(frame->isVisible()) << "a frame with no control focused";
}

}  // namespace
}  // namespace flashet::test
