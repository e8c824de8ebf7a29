/*
 * Treats the lists and switches directly on a panel as the parts of one byte. ForEachBitControl is
 * the single walk that reading, setting and counting share, with one callback for each kind of
 * control. The protected mark is a property on the control itself, so it goes away with the
 * control and no separate register has to be kept in step.
 */
#include "gui/fuse_editor/bit_controls.h"

#include <QWidget>

#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/fuse_editor/fb_html_check_box.h"

namespace flashet::gui {
namespace {

// Calls `on_list` or `on_switch` for each bit control among the panel's direct children.
template <typename OnList, typename OnSwitch>
void ForEachBitControl(const QWidget& panel, OnList on_list, OnSwitch on_switch) {
  // A copy: a handler run by SetValue must not invalidate the walk.
  const QObjectList children = panel.children();
  // The copy holds bare pointers, so a handler must not delete a control the walk has yet to
  // reach.
  for (QObject* child : children) {
    if (auto* list = qobject_cast<TFBAdvComboBox*>(child)) {
      on_list(*list);
    } else if (auto* box = qobject_cast<TFBHTMLCheckBox*>(child)) {
      on_switch(*box);
    }
  }
}

constexpr const char* kProtectedProperty = "flashetProtectedField";

// Only the list's own bits are compared: under mask 0x0E the bytes 0xF5 and 0x04 are equal.
bool ListWouldChange(const TFBAdvComboBox& list, uint8_t value) {
  return (list.GetValue() & list.Mask) != (value & list.Mask);
}

// A tick stands for a 0 bit. With mask 0x20, 0xDF asks for a tick and 0xFF for a clear box.
bool SwitchWouldChange(const TFBHTMLCheckBox& box, uint8_t value) {
  return box.isChecked() != ((value & box.Mask) == 0);
}

}  // namespace

void MarkProtectedField(QWidget& control) { control.setProperty(kProtectedProperty, true); }

bool IsProtectedField(const QWidget& control) { return control.property(kProtectedProperty).toBool(); }

// Relies on each control giving 1 for the bits it does not own: 0xFD from one and 0xDF from
// another make 0xDD. A panel without bit controls gives 0xFF.
uint8_t PanelBitValue(const QWidget& panel) {
  uint8_t value = 0xFF;
  ForEachBitControl(
      panel,
      [&](const TFBAdvComboBox& list) { value = static_cast<uint8_t>(value & list.GetValue()); },
      [&](const TFBHTMLCheckBox& box) { value = static_cast<uint8_t>(value & box.GetValue()); });
  return value;
}

void SetPanelBits(QWidget& panel, uint8_t value) {
  ForEachBitControl(
      panel, [&](TFBAdvComboBox& list) { list.SetValue(value); },
      [&](TFBHTMLCheckBox& box) { box.SetValue(value); });
}

// A protected control that already agrees with the byte goes through SetValue like the others, so
// an empty result means that no protected field stood in the way.
QStringList SetPanelBitsKeepingProtected(QWidget& panel, uint8_t value) {
  QStringList kept;
  ForEachBitControl(
      panel,
      [&](TFBAdvComboBox& list) {
        if (IsProtectedField(list) && ListWouldChange(list, value)) {
          kept.append(list.objectName());
        } else {
          list.SetValue(value);
        }
      },
      [&](TFBHTMLCheckBox& box) {
        if (IsProtectedField(box) && SwitchWouldChange(box, value)) {
          kept.append(box.objectName());
        } else {
          box.SetValue(value);
        }
      });
  return kept;
}

int PanelBitControlCount(const QWidget& panel) {
  int count = 0;
  ForEachBitControl(
      panel, [&](const TFBAdvComboBox&) { ++count; }, [&](const TFBHTMLCheckBox&) { ++count; });
  return count;
}

}  // namespace flashet::gui
