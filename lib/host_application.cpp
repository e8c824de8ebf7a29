#include "lib/host_application.h"

#include <dlfcn.h>

#include <QApplication>
#include <QThread>
#include <cstdlib>

#include "lib/window_entries.h"
#include "platform/error.h"

namespace flashet::lib {
namespace {

// The Qt libraries this library links, by the names the loader knows them under.
constexpr const char* kQtLibraries[] = {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"};

void PinQtLibraries() {
  for (const char* name : kQtLibraries) {
    // NOLOAD: only marks the copy already in the process; the handle's reference is kept on
    // purpose, as the pin is meant to last until the process ends.
    if (dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) == nullptr) {
      throw Error(std::string("Qt library cannot be kept loaded: ") + dlerror());
    }
  }
}

// From the moment the window module is loaded, Qt and what it loads (libb2, libgomp, D-Bus) stay for
// the life of the process: they cannot be unloaded cleanly, and some keep allocations their
// unloading would leak. A failure here is reported again by the first window.
__attribute__((constructor)) void PinQtLibrariesAtLoad() {
  for (const char* name : kQtLibraries) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// Qt ends the whole process when its platform cannot start; a script run without a display
// (over ssh, say) gets a failure of the call instead.
void RequireDisplay() {
  if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    throw Error("No display to show the programmer window on!");
  }
}

}  // namespace

HostApplication::HostApplication() {
  PinQtLibraries();
  if (QCoreApplication::instance() == nullptr) {
    RequireDisplay();
    own_ = std::make_unique<QApplication>(argc_, argv_);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    throw Error("The host's Qt application cannot show windows!");
  }
}

HostApplication::~HostApplication() = default;

}  // namespace flashet::lib

extern "C" int FlashetWindowOnItsThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application == nullptr || application->thread() == QThread::currentThread() ? 1 : 0;
}
