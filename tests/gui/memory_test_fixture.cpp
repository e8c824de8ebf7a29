/*
 * Drives the main window as a user would, with key presses and mouse clicks, and then checks what
 * the window shows. A test first opens the window and identifies the chip, then fills edits and
 * boxes, starts an operation and reads the log lines. While an operation pumps events, a timer
 * records the progress window between its steps. A failed ASSERT in a helper here leaves only that
 * helper, so the test body runs on.
 */
#include "tests/gui/memory_test_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>

#include "gui/progress_form.h"

namespace flashet::test {

gui::TProgressForm* ShownProgressForm() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // topLevelWidgets() lists hidden windows too, hence the visibility test.
    if (auto* form = qobject_cast<gui::TProgressForm*>(widget); form != nullptr && form->isVisible()) return form;
  }
  return nullptr;
}

ProgressWatcher::ProgressWatcher(const QWidget& main_window) : main_window_(main_window) {
  // A zero interval fires on each pass of the event loop, so samples are taken only while the
  // operation lets events through.
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Sample(); });
  timer_.start();
}

void ProgressWatcher::Sample() {
  gui::TProgressForm* form = ShownProgressForm();
  if (form == nullptr) return;
  const auto* bar = form->findChild<QProgressBar*>("PBar");
  // A maximum of -1 marks a form without a bar.
  samples_.push_back({form->frameGeometry(), form->windowFlags(), form->Text(), bar != nullptr && bar->isVisible(),
                      bar != nullptr ? bar->maximum() : -1, main_window_.isEnabled()});
  // Once the bar shows some progress, so the picture shows it too.
  if (picture_.isNull() && !picture_text_.isEmpty() && form->Text() == picture_text_ && bar != nullptr &&
      bar->value() > bar->maximum() / 3) {
    // With a maximum of 100 the picture is taken from value 34 on; once it is set, later samples
    // leave it alone.
    picture_ = form->grab().toImage();
  }
}

std::vector<QString> ProgressWatcher::Texts() const {
  std::vector<QString> texts;
  for (const ProgressSample& sample : samples_) {
    // Only neighbouring repeats are merged: A, A, B, A gives A, B, A.
    if (texts.empty() || texts.back() != sample.text) texts.push_back(sample.text);
  }
  return texts;
}

void MemoryWindowTest::SetUp() {
  OpenWindow();
  PressKey(Qt::Key_F5);
  const QList<QListWidgetItem*> selected = Find<QListWidget>("LvDevices")->selectedItems();
  ASSERT_FALSE(selected.isEmpty());
  ASSERT_EQ(selected.first()->text(), "ATmega328P");
}

void MemoryWindowTest::TypeInto(const char* edit_name, const QString& text) {
  auto* edit = Find<QLineEdit>(edit_name);
  ASSERT_NE(edit, nullptr);
  edit->setFocus(Qt::MouseFocusReason);
  // Selecting all and deleting first makes the typed text replace the old one; an empty text just
  // clears the edit.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void MemoryWindowTest::SetChecked(const char* check_box_name, bool checked) {
  auto* box = Find<QCheckBox>(check_box_name);
  ASSERT_NE(box, nullptr);
  // The click goes near the left edge, on the indicator, because the middle of a wide box can lie
  // outside its clickable area.
  if (box->isChecked() != checked) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  ASSERT_EQ(box->isChecked(), checked) << check_box_name;
}

void MemoryWindowTest::PressKey(Qt::Key key) { QTest::keyClick(&window(), key); }

std::string MemoryWindowTest::SaveImage(const TVTXHexFile& image, const std::string& name) const {
  const std::string path = Scratch(name);
  image.SaveToFile(path);
  return path;
}

bool MemoryWindowTest::Logged(const QString& text) const {
  for (const LogLine& line : ReadLog(*window_)) {
    if (line.text == text) return true;
  }
  return false;
}

QColor MemoryWindowTest::LoggedColour(const QString& text) const {
  for (const LogLine& line : ReadLog(*window_)) {
    if (line.text == text) return line.colour;
  }
  // ASSERT needs a void function, so the failure is added by hand and an invalid colour returned.
  ADD_FAILURE() << "not logged: " << text.toStdString();
  return {};
}

void MemoryWindowTest::ExpectWindowBackInUse() {
  QApplication::processEvents();
  EXPECT_TRUE(window().isEnabled());
  EXPECT_TRUE(AllButtonsEnabled(window()));
  EXPECT_EQ(ShownProgressForm(), nullptr);
  int progress_windows = 0;
  // Counts hidden forms as well, which ShownProgressForm passes over.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    progress_windows += qobject_cast<gui::TProgressForm*>(widget) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(progress_windows, 0) << "a progress window was left behind, hidden";
}

void MemoryWindowTest::ClickDevice(const QString& device) {
  auto* list = Find<QListWidget>("LvDevices");
  const QList<QListWidgetItem*> found = list->findItems(device, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << device.toStdString();
  // The item must be scrolled into view first, as its rectangle is in viewport coordinates and the
  // click goes to the viewport.
  list->scrollToItem(found.first());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
  ASSERT_EQ(list->selectedItems().value(0)->text(), device);
}

std::unique_ptr<TVTXHexFile> PatternImage(int64_t size, uint32_t seed) {
  auto image = std::make_unique<TVTXHexFile>();
  uint32_t state = seed;
  for (int64_t address = 0; address < size; ++address) {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same image on every run; seed 1
    // starts with 0x46.
    state = state * 1103515245U + 12345U;
    image->SetByte(static_cast<uint8_t>((state >> 16) & 0x7F), address);  // never 0xFF
  }
  return image;
}

}  // namespace flashet::test
