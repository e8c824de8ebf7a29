/*
 * Builds the real window for a test, drives it, and reads its log and buttons back as plain
 * values. The fixture shares the dialog script and the settings counters with the window, so a
 * test can read them after it closes. OpenWindow has to come before Click, Action or CloseWindow,
 * which all go through window_.
 */
#include "tests/gui/support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <fstream>

#include "gui/glow_button.h"

namespace flashet::test {

void PrintTo(const LogLine& line, std::ostream* out) {
  *out << '"' << line.text.toStdString() << "\" in " << line.colour.name().toStdString();
}

std::vector<LogLine> ReadLog(const gui::TForm1& window) {
  const auto* log = window.findChild<QTextEdit*>("RichEdit1");
  std::vector<LogLine> lines;
  // An empty QTextDocument still holds one block, which would otherwise be reported as one blank
  // line.
  if (log == nullptr || log->document()->isEmpty()) return lines;
  for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
    QColor colour;
    const QTextBlock::iterator first = block.begin();
    // A blank line has no fragment and keeps an invalid QColor. A line in several colours reports
    // that of its first fragment.
    if (!first.atEnd()) colour = first.fragment().charFormat().foreground().color();
    lines.push_back({block.text(), colour});
  }
  return lines;
}

std::vector<QString> LogTexts(const gui::TForm1& window) {
  std::vector<QString> texts;
  for (const LogLine& line : ReadLog(window)) texts.push_back(line.text);
  return texts;
}

std::vector<QWidget*> GlowButtons(const gui::TForm1& window) {
  std::vector<QWidget*> buttons;
  for (gui::GlowButton* button : window.findChildren<gui::GlowButton*>()) buttons.push_back(button);
  return buttons;
}

namespace {

// One mismatch is enough for false, so a half-enabled window is neither all enabled nor all
// disabled. A window without glow buttons gives true for both.
bool AllButtonsIn(const gui::TForm1& window, bool enabled) {
  for (gui::GlowButton* button : window.findChildren<gui::GlowButton*>()) {
    if (button->isEnabled() != enabled) return false;
    if (button->boundAction() != nullptr && button->boundAction()->isEnabled() != enabled) return false;
  }
  return true;
}

}  // namespace

bool AllButtonsEnabled(const gui::TForm1& window) { return AllButtonsIn(window, true); }
bool AllButtonsDisabled(const gui::TForm1& window) { return AllButtonsIn(window, false); }

WindowTest::WindowTest() = default;

// The window goes first, while the virtual chip and the environment settings it was built with
// still exist.
WindowTest::~WindowTest() { window_.reset(); }

gui::TForm1& WindowTest::OpenWindow(bool wait_until_active) {
  // On a second call the new window is built before the assignment destroys the old one.
  window_ = std::make_unique<gui::TForm1>(std::make_unique<ScriptedDialogs>(dialogs_),
                                          std::make_unique<RecordedSettings>(settings_));
  window_->show();
  window_->activateWindow();
  if (wait_until_active) {
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get())) << "the window never became active";
  }
  return *window_;
}

void WindowTest::CloseWindow() {
  window_->close();
  // Delivers events that closing left in the queue. The window object itself lives on, so its
  // controls can still be examined.
  QApplication::processEvents();
}

QAction* WindowTest::Action(const char* name) { return Find<QAction>(name); }

void WindowTest::Click(const char* button_name) {
  QWidget* button = Find<QWidget>(button_name);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

QString WindowTest::EmptyHexFile(const std::string& name) {
  const std::string path = chip_.file(name);
  // No data bytes, address 0000, record type 01; the sum is 01, so the checksum is its two's
  // complement, FF.
  std::ofstream(path) << ":00000001FF\n";
  return QString::fromStdString(path);
}

ProjectSettings WindowTest::BenchJobProject() {
  ProjectSettings project;
  project.device_name = "ATmega328P";
  project.fuse_low = 0x62;
  project.fuse_high = 0xD9;
  project.isp_clock = 3;
  project.serial_number_length = 4;
  project.serial_number_in_flash = true;
  return project;
}

}  // namespace flashet::test
