// FlashetGUI's start-up as the benchmark measures it: the window built, filled and shown on
// the offscreen platform; "shown" on standard output the moment it is exposed, then the end.
#include <QApplication>
#include <QTest>
#include <cstdio>

#include "gui/main_form.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Flashet for AVR");
  flashet::gui::TForm1 window;
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QApplication::processEvents();
  std::printf("shown\n");
  std::fflush(stdout);
  return 0;
}
