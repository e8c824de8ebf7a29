// FlashetGUI: the desktop programmer, one window over the programmer core.
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "gui/main_form.h"

namespace {

constexpr const char* kHelp =
    "Usage: FlashetGUI [Qt options]\n"
    "The Flashet AVR programmer window: flash, EEPROM, fuse and lock bits, serial numbers.\n"
    "\n"
    "  --help     Print this text and exit.\n"
    "  --version  Print the program's name and version and exit.\n"
    "\n"
    "Any other option is one of Qt's own (-platform NAME, -style NAME, ...).\n";

// Answered before any QApplication exists: they need no display, and a terminal or a packaging
// check asks them where there is none.
bool AnswerAndExit(int argc, char* argv[]) {
  for (int index = 1; index < argc; ++index) {
    if (std::strcmp(argv[index], "--help") == 0) {
      std::fputs(kHelp, stdout);
      return true;
    }
    if (std::strcmp(argv[index], "--version") == 0) {
      std::printf("FlashetGUI %s\n", FLASHET_VERSION);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (AnswerAndExit(argc, argv)) return 0;
  QApplication application(argc, argv);
  QApplication::setApplicationName("Flashet for AVR");
  QApplication::setDesktopFileName("flashet");
  flashet::gui::TForm1 window;
  window.show();
  return QApplication::exec();
}
