#pragma once
// The staged FlashetLib.so loaded into this test process as a host loads it, on a virtual
// ATmega328P, with a helper that closes the library's modal window from outside, the way a user
// does, once it shows, after letting the test look at it.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "lib/FlashetLib.h"
#include "tests/support/virtual_chip.h"

namespace flashet::test {

class LoadedLibrary {
 public:
  LoadedLibrary();
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  template <typename Function>
  Function Get(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

 private:
  void* Symbol(const char* name) const;
  void* handle_;
};

// What a message routine of the test heard.
std::vector<std::string>& HeardMessages();
void HearMessage(const char* text, int kind, int line_end);

// Runs ShowProgrammerFormModal(flash, eeprom, device) and, from a helper thread, waits for the
// window "Form1" to show, calls `inspect` with it on the window's own thread, saves a screenshot
// as <screenshots>/<screenshot>.png and closes it with a close request. The export's result.
int32_t ShowAndClose(const LoadedLibrary& library, const char* flash, const char* eeprom,
                     const char* device, const std::function<void(QWidget&)>& inspect,
                     const std::string& screenshot);

}  // namespace flashet::test
