#include "tests/lib/library_window.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/support/stage.h"

namespace flashet::test {

LoadedLibrary::LoadedLibrary()
    : handle_(dlopen((SimLibPath() + "FlashetLib.so").c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw std::runtime_error(dlerror());
}

LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void* LoadedLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  return symbol;
}

std::vector<std::string>& HeardMessages() {
  static std::vector<std::string> heard;
  return heard;
}
void HearMessage(const char* text, int, int) { HeardMessages().emplace_back(text); }

namespace {

QWidget* ShownWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "Form1" && widget->isVisible()) return widget;
  }
  return nullptr;
}

}  // namespace

int32_t ShowAndClose(const LoadedLibrary& library, const char* flash, const char* eeprom,
                     const char* device, const std::function<void(QWidget&)>& inspect,
                     const std::string& screenshot) {
  std::atomic<bool> closed{false};
  std::atomic<bool> returned{false};
  // One request at a time, each answered before the next is posted, so none is left queued
  // when the call ends and the application it was posted to may go.
  std::thread closer([&] {
    while (!closed && !returned) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      QCoreApplication* application = QCoreApplication::instance();
      if (application == nullptr || returned) continue;
      const auto answered = std::make_shared<std::atomic<bool>>(false);
      QMetaObject::invokeMethod(
          application,
          [&, answered] {
            if (QWidget* window = ShownWindow()) {
              inspect(*window);
              const QString folder = FLASHET_SCREENSHOT_DIR;
              QDir().mkpath(folder);
              EXPECT_TRUE(window->grab().save(folder + "/" + QString::fromStdString(screenshot) +
                                              ".png"));
              window->close();
              closed = true;
            }
            *answered = true;
          },
          Qt::QueuedConnection);
      while (!*answered && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const int32_t result =
      library.Get<decltype(&ShowProgrammerFormModal)>("ShowProgrammerFormModal")(flash, eeprom,
                                                                                   device);
  returned = true;
  closer.join();
  EXPECT_TRUE(closed) << "the window never showed";
  return result;
}

}  // namespace flashet::test
