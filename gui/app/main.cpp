// FlashetGUI: the desktop programmer, one window over the programmer core.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "gui/main_form.h"
#include "gui/project_actions.h"

namespace {

constexpr const char* kHelp =
    "Usage: FlashetGUI [Qt options] [PROJECT.avp]\n"
    "The Flashet AVR programmer window: flash, EEPROM, fuse and lock bits, serial numbers.\n"
    "A project file given opens as Load settings (Ctrl+O) opens it.\n"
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
  // What is left once Qt took its own options: the project a file manager or the desktop
  // entry's %f hands over.
  const QStringList projects = QApplication::arguments().mid(1);
  if (projects.size() > 1) {
    std::fputs("FlashetGUI: only one project file can be opened at a time.\n", stderr);
    return 1;
  }
  flashet::gui::TForm1 window;
  window.show();
  if (!projects.isEmpty() && window.DeviceDatabaseFound()) {
    // Absolute, so that the caption and the recent projects name the file wherever the next
    // run starts.
    const QString path = QFileInfo(projects.front()).absoluteFilePath();
    window.RunHandler([&] { flashet::gui::LoadProjectFrom(window, path); });
  }
  return QApplication::exec();
}
