/*
 * Keeps three fuse panels and a lock panel in step with four byte edits. A control change runs its
 * row's refresh handler, which reads the panel, rewrites the edit and emits modified(); leaving an
 * edit parses its text, sets the controls and then runs that same handler. Row numbers 0 to 3 tie
 * each edit, panel and handler together. Rebuilding replaces the controls when the device changes
 * and lays the fuse panels out again from the top.
 */
#include "gui/fuse_editor/fuse_lock_editor.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "core/fuse_definitions.h"
#include "core/integer_text.h"
#include "core/message.h"
#include "gui/dialogs.h"
#include "gui/fuse_editor/bit_controls.h"
#include "gui/fuse_editor/bit_panel_builder.h"
#include "gui/fuse_editor/hex_text.h"
#include "gui/fuse_editor/showing_errors.h"

namespace flashet::gui {
namespace {

constexpr int kPanelPadding = 14;  // a panel is its rows plus this

}  // namespace

FuseLockEditor::FuseLockEditor(const FuseLockWidgets& widgets, FuseEditorHost& host,
                               QObject* parent)
    : QObject(parent), widgets_(widgets), host_(host) {
  for (int row = 0; row <= kLockRow; ++row) {
    if (QLineEdit* edit = EditOfRow(row)) edit->installEventFilter(this);
  }
  // Entry i here belongs to button i below, so both lists must keep the same order; an absent
  // button is skipped without shifting the others.
  const std::array<void (FuseLockEditor::*)(), 6> clicks{
      &FuseLockEditor::AdvGlowButton1Click,  &FuseLockEditor::AdvGlowButton2Click,
      &FuseLockEditor::AdvGlowButton3Click,  &FuseLockEditor::AdvGlowButton9Click,
      &FuseLockEditor::AdvGlowButton10Click, &FuseLockEditor::AdvGlowButton11Click};
  const std::array<QAbstractButton*, 6> buttons{widgets_.fuse_buttons[0], widgets_.fuse_buttons[1],
                                                widgets_.fuse_buttons[2], widgets_.lock_buttons[0],
                                                widgets_.lock_buttons[1], widgets_.lock_buttons[2]};
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i] == nullptr) continue;
    const auto click = clicks[i];
    // An exception must not leave a slot through Qt's event loop, so each click runs inside
    // ShowingErrors.
    connect(buttons[i], &QAbstractButton::clicked, this,
            [this, click] { ShowingErrors([this, click] { (this->*click)(); }); });
  }
}

uint8_t FuseLockEditor::GetPanelValue(const QWidget& panel) const { return PanelBitValue(panel); }

void FuseLockEditor::SetPanelValue(uint8_t value, QWidget& panel) {
  const QStringList kept = SetPanelBitsKeepingProtected(panel, value);
  if (kept.isEmpty()) return;
  const QString line = kept.size() == 1
                           ? "Protected fuse bit " + kept.front() + " kept its state."
                           : "Protected fuse bits " + kept.join(", ") + " kept their state.";
  Message(line.toStdString(), kMessagePlain);
}

void FuseLockEditor::SetPanelValueFromChip(uint8_t value, QWidget& panel) {
  // Bypasses the protected-field rule, so there are no kept names to log.
  SetPanelBits(panel, value);
}

void FuseLockEditor::OnFuseBitChange(const QWidget& panel, QLineEdit& edit) {
  edit.setText("0x" + HexByte(GetPanelValue(panel)));
  emit modified();
}

void FuseLockEditor::OnLowFuseBitChange() { OnFuseBitChange(*PanelOfRow(0), *EditOfRow(0)); }
void FuseLockEditor::OnHighFuseBitChange() { OnFuseBitChange(*PanelOfRow(1), *EditOfRow(1)); }
void FuseLockEditor::OnExtendedFuseBitChange() { OnFuseBitChange(*PanelOfRow(2), *EditOfRow(2)); }
void FuseLockEditor::OnLockBitChange() {
  OnFuseBitChange(*PanelOfRow(kLockRow), *EditOfRow(kLockRow));
}

void FuseLockEditor::EditFBExit(QLineEdit& edit, QWidget& panel, const QString& saved_text,
                                RefreshHandler refresh) {
  std::optional<int32_t> typed = TryParseIntegerText(edit.text().toStdString());
  if (!typed) {
    edit.setText(saved_text);
    // Throws if the saved text is no number either; the controls then stay as they were, and
    // eventFilter shows the error.
    typed = ParseIntegerText(saved_text.toStdString());
  }
  // Only the low eight bits count: a parsed 300 (0x12C) is applied as 0x2C.
  const auto value = static_cast<uint8_t>(*typed & 0xFF);
  // Caught here rather than in the caller, so that the refresh below still runs.
  ShowingErrors([this, value, &panel] { SetPanelValue(value, panel); });
  // Also after an error: the edit shows the byte the controls hold.
  (this->*refresh)();
}

void FuseLockEditor::RebuildBitPanels() {
  // All three are emptied before the first is built, so a definition error that stops the loop
  // leaves no fuse controls of the previous device behind.
  for (QWidget* panel : widgets_.fuse_panels) ClearBitPanel(*panel);

  int top = widgets_.fuse_panels[0]->y();
  for (int k = 1; k <= 3; ++k) {
    QWidget& panel = *widgets_.fuse_panels[static_cast<size_t>(k - 1)];
    const int count = GetFuseFieldCount(k);
    // Six fields give 6 * 22 + 14 = 146 pixels; one field gives 36, which the low panel raises to
    // its minimum of 50.
    const int height = std::max(count * kRowHeight + kPanelPadding,
                                kFusePanelMinHeights[static_cast<size_t>(k - 1)]);
    panel.setGeometry(panel.x(), top, panel.width(), height);
    panel.setFixedHeight(height);  // also where the group lays its panels out itself
    top += height;
    BuildFuseBytePanel(k, panel);
  }
  for (int k = 1; k <= 3; ++k) {
    widgets_.fuse_edits[static_cast<size_t>(k - 1)]->setEnabled(GetFuseFieldCount(k) > 0);
  }

  ClearBitPanel(*widgets_.lock_panel);
  BuildLockBitPanel(*widgets_.lock_panel);
}

void FuseLockEditor::BuildFuseBytePanel(int fuse_byte, QWidget& panel) {
  // Fuse bytes count from 1 and rows from 0: byte 1 refreshes row 0, the low edit.
  const RefreshHandler refresh = RefreshOfRow(fuse_byte - 1);
  BuildFuseFields(fuse_byte, panel, host_.dialogs(), [this, refresh] { (this->*refresh)(); });
}

void FuseLockEditor::BuildLockBitPanel(QWidget& panel) {
  BuildLockFields(panel, host_.dialogs(), [this] { OnLockBitChange(); });
}

bool FuseLockEditor::eventFilter(QObject* watched, QEvent* event) {
  const int row = RowOfEdit(watched);
  if (row < 0) return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    saved_texts_[static_cast<size_t>(row)] = EditOfRow(row)->text();
  } else if (event->type() == QEvent::FocusOut) {
    // Switching to another program or opening a menu does not leave the edit.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      ShowingErrors([this, row] {
        EditFBExit(*EditOfRow(row), *PanelOfRow(row), saved_texts_[static_cast<size_t>(row)],
                   RefreshOfRow(row));
      });
    }
  }
  // The event is passed on even when handled above, so the edit still does its own focus work,
  // such as showing the cursor.
  return QObject::eventFilter(watched, event);
}

// A row outside 0 to 3 throws std::out_of_range from at(), a negative one too, because the cast
// makes it huge.
QLineEdit* FuseLockEditor::EditOfRow(int row) const {
  return row == kLockRow ? widgets_.lock_edit : widgets_.fuse_edits.at(static_cast<size_t>(row));
}

QWidget* FuseLockEditor::PanelOfRow(int row) const {
  return row == kLockRow ? widgets_.lock_panel : widgets_.fuse_panels.at(static_cast<size_t>(row));
}

FuseLockEditor::RefreshHandler FuseLockEditor::RefreshOfRow(int row) const {
  // Indexed by row; in another order a control change would refresh the wrong edit.
  static constexpr std::array<RefreshHandler, 4> kRefresh{
      &FuseLockEditor::OnLowFuseBitChange, &FuseLockEditor::OnHighFuseBitChange,
      &FuseLockEditor::OnExtendedFuseBitChange, &FuseLockEditor::OnLockBitChange};
  return kRefresh.at(static_cast<size_t>(row));
}

int FuseLockEditor::RowOfEdit(const QObject* object) const {
  for (int row = 0; row <= kLockRow; ++row) {
    // An absent edit is null, so a null object must not match it.
    if (object != nullptr && object == EditOfRow(row)) return row;
  }
  return -1;
}

void FuseLockEditor::ShowingErrors(const std::function<void()>& operation) {
  RunShowingErrors(host_.dialogs(), DialogParent(), operation);
}

QWidget* FuseLockEditor::DialogParent() const { return widgets_.lock_panel->window(); }

}  // namespace flashet::gui
