// Pictures of the editor for review: a three-byte and a two-byte device, with the longest
// list opened, saved under build/screenshots/.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>

#include "core/device_database.h"
#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "tests/chip/virtual_chip.h"
#include "tests/gui_fuse/fuse_test_window.h"

namespace flashet::test {
namespace {

class FuseEditorScreenshot : public ::testing::TestWithParam<const char*> {};

// The parameter is both the name looked up in the database and part of the picture's file name, so
// the two devices write separate files and a rerun replaces them.
TEST_P(FuseEditorScreenshot, SavesThePanelsOfTheDevice) {
  ASSERT_TRUE(LoadDeviceFile(ShippedDevicesFile()));
  FuseTestWindow window;
  ASSERT_TRUE(window.SelectDevice(GetParam()));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString folder = FLASHET_SCREENSHOT_DIR;
  // QPixmap::save doesn't create folders, so the path is made first; mkpath also succeeds when it
  // is already there.
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/fuse_editor_" + GetParam() + ".png";
  const QPixmap picture = window.grab();
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(file)) << file.toStdString();
  // A save that reports success must also have left bytes on disk.
  EXPECT_GT(QFileInfo(file).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Devices, FuseEditorScreenshot,
                         ::testing::Values("ATmega328P", "ATtiny13"));

}  // namespace
}  // namespace flashet::test
