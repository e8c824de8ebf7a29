// FlashetGUI: the desktop programmer, one window over the programmer core.
#include <QApplication>

#include "gui/main_form.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Flashet for AVR");
  QApplication::setDesktopFileName("flashet");
  flashet::gui::TForm1 window;
  window.show();
  return QApplication::exec();
}
