#pragma once
// What window tests share: a virtual chip (made with the staged flashet-sim) that the window's
// core operations reach through the staged virtual hidport.so, the real TForm1 built against
// it with scripted dialogs and recorded settings calls, and readers for its log and controls.
#include <gtest/gtest.h>

#include <QColor>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/project_file.h"
#include "gui/main_form.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/gui/support/qt_printers.h"
#include "tests/gui/support/scripted_dialogs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stage.h"

class QAction;
class QWidget;

namespace flashet::test {

// How often the window restored and stored its settings.
struct SettingsCalls {
  int restored = 0;
  int stored = 0;
};

class RecordedSettings : public gui::WindowSettings {
 public:
  explicit RecordedSettings(std::shared_ptr<SettingsCalls> calls) : calls_(std::move(calls)) {}
  void Restore(gui::WindowStateHolder& /*window*/, gui::SerialNumberPanel& /*serial*/) override {
    ++calls_->restored;
  }
  void Store(const gui::WindowStateHolder& /*window*/, gui::SerialNumberPanel& /*serial*/) override {
    ++calls_->stored;
  }

 private:
  std::shared_ptr<SettingsCalls> calls_;
};

// The colours of the log's error and success lines.
inline const QColor kRed{Qt::red};
inline const QColor kGreen{0, 128, 0};

struct LogLine {
  QString text;
  QColor colour;
};
void PrintTo(const LogLine& line, std::ostream* out);

// The log's lines with the colour each begins in.
std::vector<LogLine> ReadLog(const gui::TForm1& window);
std::vector<QString> LogTexts(const gui::TForm1& window);

// Every glow button of the window and whether each one, and its action, is enabled.
std::vector<QWidget*> GlowButtons(const gui::TForm1& window);
bool AllButtonsEnabled(const gui::TForm1& window);
bool AllButtonsDisabled(const gui::TForm1& window);

class WindowTest : public ::testing::Test {
 protected:
  // A blank virtual ATmega328P behind the staged virtual programmer.
  WindowTest();
  ~WindowTest() override;

  // Builds and shows the window and, unless it is closing at once, waits until it is active
  // (shortcuts reach only the active window).
  gui::TForm1& OpenWindow(bool wait_until_active = true);
  gui::TForm1& window() { return *window_; }
  void CloseWindow();

  template <class Widget>
  Widget* Find(const char* name) {
    Widget* widget = window_->findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << "no control " << name;
    return widget;
  }
  QAction* Action(const char* name);
  void Click(const char* button_name);

  // A HEX file holding only its end record, in the chip's folder: a file the edits accept.
  QString EmptyHexFile(const std::string& name);
  // The project of a bench job: ATmega328P, fuses 0x62 and 0xD9, ISP clock 3 (100 kHz), a
  // 4-byte serial number in flash, no files.
  static ProjectSettings BenchJobProject();

  VirtualChip chip_{"ATmega328P"};
  ScopedEnv libpath_{"FLASHET_LIBPATH", SimLibPath()};
  ScopedEnv chip_env_{"FLASHET_SIM_CHIP", chip_.folder()};
  std::shared_ptr<DialogScript> dialogs_ = std::make_shared<DialogScript>();
  std::shared_ptr<SettingsCalls> settings_ = std::make_shared<SettingsCalls>();
  std::unique_ptr<gui::TForm1> window_;
};

}  // namespace flashet::test
