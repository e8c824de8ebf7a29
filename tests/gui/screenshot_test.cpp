// Renders the main window for review: ATmega328P identified, then a failed identification, so
// the log holds black, green and red lines. Written to <build>/screenshots/main-window.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTest>

#include "tests/gui/support/window_fixture.h"

namespace flashet::test {
namespace {

class ScreenshotTest : public WindowTest {};

QColor ColourAt(const QImage& image, const QWidget& window, const QWidget& widget, QPoint inside) {
  const QPoint where = widget.mapTo(&window, inside) * image.devicePixelRatio();
  return image.pixelColor(where);
}

TEST_F(ScreenshotTest, MainWindow) {
  gui::TForm1& form = OpenWindow();
  QTest::keyClick(&form, Qt::Key_F5);
  chip_.Sim("fault", {"--no-chip"});
  QTest::keyClick(&form, Qt::Key_F5);
  QApplication::processEvents();
  ASSERT_EQ(Find<QListWidget>("LvDevices")->selectedItems().value(0)->text(), "ATmega328P");
  ASSERT_EQ(ReadLog(form).back().text, "Chip not found!");

  const QImage image = form.grab().toImage();
  const QString folder = FLASHET_SCREENSHOT_DIR;
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(image.save(folder + "/main-window.png")) << folder.toStdString();

  // The picture shows what the window promises: blue bodies, darker fuse byte panels.
  EXPECT_EQ(image.width(), 741);
  EXPECT_EQ(ColourAt(image, form, *Find<QWidget>("PanelSerialNumber"), {350, 80}), QColor(0, 128, 204));
  EXPECT_EQ(ColourAt(image, form, *Find<QWidget>("PanelFusesHigh"), {300, 25}), QColor(0, 96, 170));
}

}  // namespace
}  // namespace flashet::test
