#pragma once
// The fuse and lock bit editor of the main window. It rebuilds the four bit panels for the
// current device, keeps each byte edit in step with its panel both ways (a control change
// rewrites the edit; leaving an edit applies the byte typed there), and runs the Write /
// Verify / Read buttons of the fuse bar (busy state on) and of the lock bar (busy state
// unchanged), each at the slow ISP clock. It works on the window's widgets, given once, and
// the window's services through FuseEditorHost; both must outlive the editor, and the editor
// must outlive the controls it builds (it is their handlers' target).
//
// Methods that can raise (the definitions' errors, a saved text that is no number) throw
// flashet::Error; the button and edit handlers the editor connects itself show any error in an
// error box instead.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/fuse_editor/fuse_editor_host.h"

class QEvent;

namespace flashet::gui {

class FuseLockEditor : public QObject {
  Q_OBJECT

 public:
  // Connects the six buttons and watches the four edits (entering saves the text, leaving
  // applies it). The panels stay empty until RebuildBitPanels.
  FuseLockEditor(const FuseLockWidgets& widgets, FuseEditorHost& host, QObject* parent = nullptr);

  uint8_t GetPanelValue(const QWidget& panel) const;
  // The bytes of the low, high and extended panels.
  std::array<uint8_t, 3> FusePanelBytes() const;
  // The rows (0 low, 1 high, 2 extended) among the device's fuse bytes where `chip` differs
  // from the panels in a bit the byte's fields own, in order; empty when the chip holds what
  // the panels show.
  std::vector<size_t> FuseBytesDifferingFrom(const std::array<uint8_t, 3>& chip) const;
  // A byte from the user or a project: protected fields keep their state, and the log says in
  // one line which ones were kept.
  void SetPanelValue(uint8_t value, QWidget& panel);
  // A byte read from the chip: every field shows it, protected ones included.
  void SetPanelValueFromChip(uint8_t value, QWidget& panel);

  // Edit text := "0x" + the panel's byte; then modified().
  void OnFuseBitChange(const QWidget& panel, QLineEdit& edit);
  void OnLowFuseBitChange();
  void OnHighFuseBitChange();
  void OnExtendedFuseBitChange();
  void OnLockBitChange();

  using RefreshHandler = void (FuseLockEditor::*)();
  // Applies the byte typed into `edit` to `panel`, then `refresh` shows the byte as it will be
  // written (protected fields kept). Text that is no integer text puts `saved_text` back and
  // applies that (a saved text that is no number throws). An error while setting the controls
  // is shown in a box and `refresh` then shows the controls' byte.
  void EditFBExit(QLineEdit& edit, QWidget& panel, const QString& saved_text,
                  RefreshHandler refresh);

  // Rebuilds all four panels for the current device: heights by field count (the panels'
  // minimum heights apply), the fuse edits enabled exactly when their byte has a field. The
  // edits are not rewritten; the caller refreshes them.
  void RebuildBitPanels();
  void BuildFuseBytePanel(int fuse_byte, QWidget& panel);
  void BuildLockBitPanel(QWidget& panel);

  // The fuse bar: Write, Verify, Read.
  void AdvGlowButton1Click();
  void AdvGlowButton2Click();
  void AdvGlowButton3Click();
  // The lock bar: Write, Verify, Read.
  void AdvGlowButton9Click();
  void AdvGlowButton10Click();
  void AdvGlowButton11Click();

  // The last text of each edit on entering it: low, high, extended, lock.
  const QString& SavedText(int row) const { return saved_texts_.at(static_cast<size_t>(row)); }

  // Smallest heights of the low, high and extended panels.
  static constexpr std::array<int, 3> kFusePanelMinHeights{50, 50, 80};

 signals:
  // A byte the panels hold changed (a control, an edit, a project or a read from the chip).
  void modified();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Rows of the edits: 0 low, 1 high, 2 extended, 3 lock.
  static constexpr int kLockRow = 3;
  QLineEdit* EditOfRow(int row) const;
  QWidget* PanelOfRow(int row) const;
  RefreshHandler RefreshOfRow(int row) const;
  int RowOfEdit(const QObject* object) const;
  // Runs `operation`; an error it raises goes to an error box with its text.
  void ShowingErrors(const std::function<void()>& operation);
  QWidget* DialogParent() const;

  FuseLockWidgets widgets_;
  FuseEditorHost& host_;
  std::array<QString, 4> saved_texts_;
};

}  // namespace flashet::gui
