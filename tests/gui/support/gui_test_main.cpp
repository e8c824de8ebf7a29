// The main of every window test program: one QApplication for the whole run, on the platform
// the environment names (CTest gives the offscreen one), and each case in an environment of its
// own (tests/support/case_environment.h).
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/case_environment.h"

int main(int argc, char* argv[]) {
  ::testing::InitGoogleTest(&argc, argv);
  flashet::test::GiveEveryCaseItsOwnEnvironment();
  // Listing the cases (CTest's discovery, run without the cases' environment) needs no platform.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // A desktop's screen (1280x1024), larger than the window: the offscreen platform's own
  // 800x600 is lower than the window's minimum, where the window would fit itself to the screen.
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + FLASHET_OFFSCREEN_SCREEN);
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("Flashet for AVR");
  return RUN_ALL_TESTS();
}
