// The main of every window test program: one QApplication for the whole run, on the offscreen
// platform unless the environment names another.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName("Flashet for AVR");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
