/*
 * Builds a small window with the panels, bars, edits and buttons that FuseLockEditor works on, and
 * serves as the editor's host. The constructor creates the widgets first and collects pointers to
 * them in widgets_ and buttons_, then hands widgets_ to the editor, and last connects the editor's
 * and the busy state's signals to the counters and flags that tests read. SelectDevice has to run
 * before the panels hold a device's controls. From then on tests reach widgets through the row
 * accessors or by object name and drive them with simulated mouse and key events.
 */
#include "tests/gui_fuse/fuse_test_window.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

#include "core/device_database.h"
#include "core/link.h"

namespace flashet::test {
namespace {

// The window's colours: panel bodies, and the darker fuse byte panels.
const QColor kPanelBlue(0, 128, 204);
const QColor kBytePanelBlue(0, 96, 170);

// The parent owns the panel. A plain child widget doesn't paint its own background, so the colour
// shows only with auto-fill switched on.
QWidget* AddPanel(QWidget* parent, const char* name, const QRect& geometry, const QColor& colour) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setGeometry(geometry);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
  return panel;
}

// A button bar: Write, Verify, Read at 7, 55, 103 and the byte edits from 161, 37 apart.
void FillBar(QWidget* bar, const std::vector<const char*>& buttons,
             const std::vector<const char*>& edits, std::vector<QPushButton*>& all_buttons,
             std::vector<QLineEdit*>& all_edits) {
  const char* captions[] = {"Write", "Verify", "Read"};
  // Takes at most three names, matched to the captions by position. Appending lets two calls share
  // one list: the fuse bar's buttons land at 0 to 2 and the lock bar's at 3 to 5.
  for (size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(captions[i], bar);
    button->setObjectName(buttons[i]);
    button->setGeometry(7 + 48 * static_cast<int>(i), 7, 42, 21);
    all_buttons.push_back(button);
  }
  for (size_t i = 0; i < edits.size(); ++i) {
    auto* edit = new QLineEdit("0x00", bar);
    edit->setObjectName(edits[i]);
    edit->setFrame(false);
    edit->setGeometry(161 + 37 * static_cast<int>(i), 8, 31, 19);
    all_edits.push_back(edit);
  }
}

}  // namespace

FuseTestWindow::FuseTestWindow() {
  resize(741, 553);
  QWidget* fuse_bits = AddPanel(this, "FuseBits", QRect(0, 135, 382, 418), kPanelBlue);
  fuse_group_ = AddPanel(fuse_bits, "PGFuseBits", QRect(0, 18, 382, 365), kPanelBlue);
  const char* panel_names[] = {"PanelFusesLow", "PanelFusesHigh", "PanelFusesExtended"};
  for (size_t k = 0; k < 3; ++k) {
    widgets_.fuse_panels[k] = AddPanel(fuse_group_, panel_names[k],
                                       QRect(0, 50 * static_cast<int>(k), 382, 50), kBytePanelBlue);
  }
  QWidget* fuse_bar = AddPanel(fuse_bits, "FuseBitsBar", QRect(0, 383, 382, 35), kPanelBlue);
  std::vector<QLineEdit*> fuse_edits;
  FillBar(fuse_bar, {"AdvGlowButton1", "AdvGlowButton2", "AdvGlowButton3"},
          {"EditFBLow", "EditFBHigh", "EditFBExtended"}, buttons_, fuse_edits);
  const char* hints[] = {"Fuse bit (low)", "Fuse bit (high)", "Fuse bit (extended)"};
  for (size_t k = 0; k < 3; ++k) {
    widgets_.fuse_edits[k] = fuse_edits[k];
    fuse_edits[k]->setToolTip(hints[k]);
  }

  widgets_.lock_panel = AddPanel(this, "PanelLockBits", QRect(383, 161, 358, 136), kPanelBlue);
  // The bar is a child of the lock panel itself, along the bottom at 136 - 35 = 101, so rebuilding
  // that panel's controls has to spare it.
  lock_bar_ =
      AddPanel(widgets_.lock_panel, "AdvPanelLBControl", QRect(0, 101, 358, 35), kPanelBlue);
  std::vector<QLineEdit*> lock_edits;
  FillBar(lock_bar_, {"AdvGlowButton9", "AdvGlowButton10", "AdvGlowButton11"}, {"EditLB"}, buttons_,
          lock_edits);
  widgets_.lock_edit = lock_edits[0];

  for (size_t i = 0; i < 3; ++i) {
    widgets_.fuse_buttons[i] = buttons_[i];
    widgets_.lock_buttons[i] = buttons_[3 + i];
  }
  editor_ = std::make_unique<gui::FuseLockEditor>(widgets_, *this);
  connect(editor_.get(), &gui::FuseLockEditor::modified, this, [this] { ++modified_marks; });
  connect(&busy_state_, &gui::BusyState::changed, this, [this](bool running) {
    busy = running;
    busy_changes.push_back(running);
    for (QPushButton* button : buttons_) button->setEnabled(!running);
  });
}

bool FuseTestWindow::SelectDevice(const std::string& name) {
  if (!FindDeviceByName(name)) return false;
  // Panels before edits: the refreshes take each byte from the controls the rebuild has just made.
  // An unknown name returns earlier and leaves the panels as they were.
  editor_->RebuildBitPanels();
  editor_->OnLowFuseBitChange();
  editor_->OnHighFuseBitChange();
  editor_->OnExtendedFuseBitChange();
  editor_->OnLockBitChange();
  return true;
}

// at() throws for a row outside the three fuse rows, including a negative one, which the cast
// turns into a huge index.
QWidget& FuseTestWindow::panel(int row) const {
  return row == kLockRow ? *widgets_.lock_panel
                         : *widgets_.fuse_panels.at(static_cast<size_t>(row));
}

QLineEdit& FuseTestWindow::edit(int row) const {
  return row == kLockRow ? *widgets_.lock_edit : *widgets_.fuse_edits.at(static_cast<size_t>(row));
}

QPushButton& FuseTestWindow::button(const char* name) const {
  for (QPushButton* button : buttons_) {
    if (button->objectName() == name) return *button;
  }
  throw std::logic_error(std::string("no button ") + name);
}

void FuseTestWindow::TypeInto(int row, const QString& text) {
  QLineEdit& target = edit(row);
  QTest::mouseClick(&target, Qt::LeftButton);
  target.selectAll();
  QTest::keyClicks(&target, text);
  QTest::keyClick(&target, Qt::Key_Tab);
}

bool FuseTestWindow::SetSlowClock() {
  // Counted before the call, so an attempt the core refuses counts too.
  ++slow_clock_calls;
  return SetSPIClock(0);
}

}  // namespace flashet::test
