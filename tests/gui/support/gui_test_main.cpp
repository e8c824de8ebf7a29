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
  QApplication application(argc, argv);
  QApplication::setApplicationName("Flashet for AVR");
  return RUN_ALL_TESTS();
}
