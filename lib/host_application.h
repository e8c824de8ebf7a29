#pragma once
// The Qt application the library's windows run in. A Qt host's own QApplication is used as it
// is; in a host without one (a C program, Python), one is created for the call and destroyed at
// its end, so every call starts as a fresh library would.
//
// Qt itself cannot be unloaded and loaded again in one process once it has run, while the IDE
// plug-in unloads this library after every command. So loading the window module pins the Qt
// libraries in the process (RTLD_NODELETE): FlashetLib.so still unloads and loads afresh each
// time, Qt stays resident underneath it.
#include <memory>

class QApplication;

namespace flashet::lib {

class HostApplication {
 public:
  // Throws Error when the host runs a Qt application that cannot show widgets, or when there is
  // none and no display to create one on (Qt would end the process).
  HostApplication();
  ~HostApplication();
  HostApplication(const HostApplication&) = delete;
  HostApplication& operator=(const HostApplication&) = delete;

 private:
  // QApplication keeps references to its arguments for its lifetime: declared before it.
  int argc_ = 1;
  char name_[11] = "FlashetLib";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> own_;
};

}  // namespace flashet::lib
