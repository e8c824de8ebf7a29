#pragma once
// A window with the controls the fuse and lock editor works on, named and placed as in the
// main window (the "Fuse bits" column with PGFuseBits and its bar, the "Lock bits" panel with
// AdvPanelLBControl), acting as the editor's host: the slow clock goes to the real core, the
// busy state disables the six buttons, boxes go to a ScriptedDialogs.
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "gui/fuse_editor/busy_state.h"
#include "gui/fuse_editor/fuse_editor_host.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "tests/gui/support/scripted_dialogs.h"

namespace flashet::test {

// Rows of the editor: the three fuse bytes, then the lock byte.
enum EditorRow : int { kLowRow = 0, kHighRow = 1, kExtendedRow = 2, kLockRow = 3 };

class FuseTestWindow : public QWidget, public gui::FuseEditorHost {
 public:
  FuseTestWindow();

  // As the window's device selection does: make the device current, rebuild the panels,
  // refresh the four edits. False when the device is unknown.
  bool SelectDevice(const std::string& name);

  gui::FuseLockEditor& editor() { return *editor_; }
  DialogScript& boxes() { return *boxes_; }
  QWidget& panel(int row) const;
  QLineEdit& edit(int row) const;
  // By object name: AdvGlowButton1..3, AdvGlowButton9..11.
  QPushButton& button(const char* name) const;
  QWidget& lock_bar() const { return *lock_bar_; }
  QWidget& fuse_group() const { return *fuse_group_; }

  // Types `text` into the edit of `row` the way a user does: click into it, replace its text,
  // and leave it with Tab.
  void TypeInto(int row, const QString& text);

  // FuseEditorHost
  bool SetSlowClock() override;
  gui::BusyState& busy_state() override { return busy_state_; }
  gui::Dialogs& dialogs() override { return dialogs_; }

  // The editor's modified() signals.
  int modified_marks = 0;
  int slow_clock_calls = 0;
  bool busy = false;
  // Every busy-state change, in order: true when an operation began, false when it ended.
  std::vector<bool> busy_changes;

 private:
  QWidget* fuse_group_ = nullptr;
  QWidget* lock_bar_ = nullptr;
  gui::FuseLockWidgets widgets_;
  std::vector<QPushButton*> buttons_;
  gui::BusyState busy_state_;
  std::shared_ptr<DialogScript> boxes_ = std::make_shared<DialogScript>();
  ScriptedDialogs dialogs_{boxes_};
  std::unique_ptr<gui::FuseLockEditor> editor_;
};

}  // namespace flashet::test
