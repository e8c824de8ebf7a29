#include "lib/host_application.h"

#include <dlfcn.h>

#include <QApplication>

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

}  // namespace

HostApplication::HostApplication() {
  PinQtLibraries();
  if (QCoreApplication::instance() == nullptr) {
    own_ = std::make_unique<QApplication>(argc_, argv_);
  } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    throw Error("The host's Qt application cannot show windows!");
  }
}

HostApplication::~HostApplication() = default;

}  // namespace flashet::lib
