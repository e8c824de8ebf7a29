#pragma once
// What the fuse and lock editor needs from the window that holds it: the widgets it works on
// (owned by the window, outliving the editor) and the window's services. The editor never
// depends on the window's own class.
#include <array>

class QAbstractButton;
class QLineEdit;
class QWidget;

namespace flashet::gui {

class BusyState;
class Dialogs;

// The window's controls, by their object names. Buttons may be null when a host has none.
struct FuseLockWidgets {
  // PanelFusesLow, PanelFusesHigh, PanelFusesExtended: stacked, low on top.
  std::array<QWidget*, 3> fuse_panels{};
  // EditFBLow, EditFBHigh, EditFBExtended.
  std::array<QLineEdit*, 3> fuse_edits{};
  // PanelLockBits. Its bar AdvPanelLBControl (lock buttons and EditLB) and anything else the
  // window placed on a panel survive every rebuild: the editor removes only what it created.
  QWidget* lock_panel = nullptr;
  QLineEdit* lock_edit = nullptr;  // EditLB
  // AdvGlowButton1..3: Write, Verify, Read of the fuse bar.
  std::array<QAbstractButton*, 3> fuse_buttons{};
  // AdvGlowButton9..11: Write, Verify, Read of the lock bar.
  std::array<QAbstractButton*, 3> lock_buttons{};
};

class FuseEditorHost {
 public:
  virtual ~FuseEditorHost() = default;
  // Sends the 1 kHz ISP clock; false when the programmer did not confirm it (the core logged why).
  virtual bool SetSlowClock() = 0;
  // The window's one busy state; the fuse bar's operations hold it.
  virtual BusyState& busy_state() = 0;
  virtual Dialogs& dialogs() = 0;
};

}  // namespace flashet::gui
