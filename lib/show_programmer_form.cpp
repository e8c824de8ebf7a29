// ShowProgrammerFormModal: the whole programmer window, hosted in the caller's process and run
// modally on the calling thread until the user closes it. The window module's entry;
// FlashetLib.so's export admits the call and loads the module.
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include "gui/main_form.h"
#include "lib/boundary.h"
#include "lib/discard_messages.h"
#include "lib/window_entries.h"
#include "lib/host_application.h"
#include "lib/hosted_window_settings.h"

namespace {

// The platform's cancel result: the window has no control that sets another.
constexpr int32_t kModalResultCancel = 2;

// Ends the modal loop once a close of the window went through (closeEvent may refuse one).
class CloseWatcher : public QObject {
 public:
  CloseWatcher(QWidget& window, QEventLoop& loop) : window_(window), loop_(loop) {
    window_.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Close) {
      QMetaObject::invokeMethod(
          &loop_, [this] { if (!window_.isVisible()) loop_.quit(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget& window_;
  QEventLoop& loop_;
};

void RunWindowModally(const flashet::gui::HostedWindowPreset& preset) {
  const flashet::lib::HostApplication application;
  flashet::gui::TForm1 window(nullptr, preset, nullptr, flashet::lib::MakeHostedWindowSettings());
  window.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  const CloseWatcher watcher(window, loop);
  window.show();
  // A window that closed during construction (no device database) has its close queued; it
  // runs inside the loop and ends it.
  loop.exec();
}

}  // namespace

extern "C" int32_t FlashetWindowShowProgrammerForm(const char* flash_file,
                                                   const char* eeprom_file,
                                                   const char* device_name) {
  flashet::lib::GuardedCall([&] {
    RunWindowModally({flashet::lib::TextArgument(device_name),
                      flashet::lib::TextArgument(flash_file),
                      flashet::lib::TextArgument(eeprom_file)});
  });
  // The window's log is gone: core messages go nowhere until a caller installs a routine.
  flashet::lib::InstallDiscardMessages();
  return kModalResultCancel;
}
