/*
 * Makes the rows of label and control in which a fuse or lock byte is edited, from the core's
 * field definitions. ReadFuseField or ReadLockField first gathers a field into a FieldDescription;
 * from there BuildField serves both kinds, adding a label and then a list or check box lined up
 * with it. The build functions only add, so a panel that already holds fields must go through
 * ClearBitPanel first, which knows the built widgets by a property set on each.
 */
#include "gui/fuse_editor/bit_panel_builder.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fuse_definitions.h"
#include "gui/fuse_editor/bit_controls.h"
#include "gui/fuse_editor/fb_adv_combo_box.h"
#include "gui/fuse_editor/fb_html_check_box.h"
#include "gui/fuse_editor/option_tooltips.h"

namespace flashet::gui {
namespace {

// Marks the widgets the builder made, so a rebuild removes them and nothing of the window's.
constexpr const char* kBuiltProperty = "flashetBitField";

// Pixels across the panel. The label ends at 100, 5 short of the controls. A list in a panel 400
// wide is 400 - 110 = 290 wide and runs from 105 to 395, which leaves 5 free on the right.
constexpr int kLabelLeft = 20;
constexpr int kLabelWidth = 80;
constexpr int kControlLeft = 105;
constexpr int kListRightMargin = 110;  // the list spans the panel's width less this
constexpr int kCheckBoxWidth = 17;
constexpr int kDropDownTextPadding = 20;

// An option's place in FieldDescription::options becomes its row in the list, and default_index
// counts in the same order.
struct Option {
  QString text;
  uint8_t code = 0;
};

// One field as the definitions describe it, read in full before any control is made.
struct FieldDescription {
  QString name;
  // BuildField makes a list for kFuseCombo and a check box for any other value.
  int control_type = kFuseCheck;
  // False makes a protected field: its control is disabled and marked, and its tooltips say so.
  bool enabled = true;
  uint8_t mask = 0;
  std::vector<Option> options;   // COMBO
  int default_index = 0;         // COMBO
  bool default_checked = false;  // CHECK
};

FieldDescription ReadFuseField(int fuse_byte, int field) {
  FieldDescription d;
  d.name = QString::fromStdString(GetFuseFieldName(fuse_byte, field));
  d.control_type = GetFuseFieldControlType(fuse_byte, field);
  d.enabled = IsFuseFieldEnabled(fuse_byte, field);
  d.mask = GetFuseFieldMask(fuse_byte, field);
  if (d.control_type == kFuseCombo) {
    const int count = GetFuseFieldValueCount(fuse_byte, field);
    for (int i = 0; i < count; ++i) {
      d.options.push_back({QString::fromStdString(GetFuseFieldValueText(fuse_byte, field, i)),
                           GetFuseFieldValue(fuse_byte, field, i)});
    }
    d.default_index = GetFuseFieldDefaultIndex(fuse_byte, field);
  } else {
    // A tick stands for a programmed bit, which is 0, so a default of zero starts the box ticked.
    d.default_checked = IsFuseFieldDefaultZero(fuse_byte, field);
  }
  return d;
}

// Lock fields are always changeable.
FieldDescription ReadLockField(int field) {
  // No enabled flag is read, so it keeps its initial true and lock controls are never marked as
  // protected.
  FieldDescription d;
  d.name = QString::fromStdString(GetLockFieldName(field));
  d.control_type = GetLockFieldControlType(field);
  d.mask = GetLockFieldMask(field);
  if (d.control_type == kFuseCombo) {
    const int count = GetLockFieldValueCount(field);
    for (int i = 0; i < count; ++i) {
      d.options.push_back(
          {QString::fromStdString(GetLockFieldValueText(field, i)), GetLockFieldValue(field, i)});
    }
    d.default_index = GetLockFieldDefaultIndex(field);
  } else {
    d.default_checked = IsLockFieldDefaultZero(field);
  }
  return d;
}

QLabel& AddLabel(QWidget& panel, const QString& text, int top, bool is_protected) {
  auto* label = new QLabel(text, &panel);
  label->setProperty(kBuiltProperty, true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->setAutoFillBackground(false);
  label->setGeometry(kLabelLeft, top, kLabelWidth, label->sizeHint().height());
  if (is_protected) label->setToolTip(ProtectedFieldToolTip(text));
  // A child added to a panel that is already on screen stays hidden until it is shown, as happens
  // when fields are rebuilt.
  label->show();
  return *label;
}

void AddList(QWidget& panel, const QLabel& label, const FieldDescription& field, Dialogs& dialogs,
             const std::function<void()>& handler) {
  auto* list = new TFBAdvComboBox(dialogs, &panel);
  list->setProperty(kBuiltProperty, true);
  list->setObjectName(field.name);
  const int height = list->sizeHint().height();
  // Centres the list on its label: for a label at y 30, 16 high, and a list 24 high, the top is 30
  // + 8 - 12 = 26.
  const int top = label.y() + label.height() / 2 - height / 2;
  // Taken from the panel once, so the panel must have its final width before its fields are built.
  const int width = panel.width() - kListRightMargin;
  list->setGeometry(kControlLeft, top, width, height);
  list->SetBitName(field.name);
  // Long option texts are cut in the closed list; its drop-down grows to the longest one.
  int drop_down_width = width;
  const QFontMetrics metrics = list->fontMetrics();
  // All texts go into the list in one insertion (a field can have 64 options), each code at
  // its item's index.
  QStringList texts;
  for (const Option& option : field.options) {
    texts.append(option.text);
    list->AddValue(option.code);
    // A longest text of 300 pixels needs 320 with the padding, so under a list 290 wide the
    // drop-down opens 320 wide; shorter texts leave it at the list's width.
    drop_down_width =
        std::max(drop_down_width, metrics.horizontalAdvance(option.text) + kDropDownTextPadding);
  }
  list->addItems(texts);
  list->view()->setMinimumWidth(drop_down_width);
  ShowOptionTextsInToolTips(*list, field.enabled ? QString() : ProtectedFieldToolTip(field.name));
  list->setEnabled(field.enabled);
  // Disabling holds back only the user. The mark is what makes SetPanelBitsKeepingProtected leave
  // the field alone when a byte comes from elsewhere.
  if (!field.enabled) MarkProtectedField(*list);
  list->SetMask(field.mask);
  // Set after the insertion, because Qt moves the current index of an empty list from -1 to 0 when
  // items arrive, and that must not reach the handler. The mask and the codes are in place before
  // the default is chosen.
  list->SetChangeHandler(handler);
  list->setCurrentIndex(field.default_index);
  list->show();
}

void AddCheckBox(QWidget& panel, const QLabel& label, const FieldDescription& field,
                 const std::function<void()>& handler) {
  auto* box = new TFBHTMLCheckBox(&panel);
  box->setProperty(kBuiltProperty, true);
  box->setObjectName(field.name);
  const int height = box->sizeHint().height();
  // Centred like the list but 2 pixels higher: a label at y 30, 16 high, and a box 20 high give 30
  // + 8 - 10 - 2 = 26.
  const int top = label.y() + label.height() / 2 - height / 2 - 2;
  box->setGeometry(kControlLeft, top, kCheckBoxWidth, height);
  box->setEnabled(field.enabled);
  if (!field.enabled) MarkProtectedField(*box);
  box->setToolTip(field.enabled ? field.name + ": ticked programs the bit (0), clear leaves it unprogrammed (1)"
                                 : ProtectedFieldToolTip(field.name));
  box->SetMask(field.mask);
  box->SetClickHandler(handler);
  box->setChecked(field.default_checked);
  box->show();
}

void BuildField(QWidget& panel, int row, int first_row_top, const FieldDescription& field,
                Dialogs& dialogs, const std::function<void()>& handler) {
  // The field's number is its row: field 0 sits at first_row_top and field 2 two row heights
  // below. Fields are added in that order, so the panel's child order, which the bit walk follows,
  // matches the definitions.
  const QLabel& label = AddLabel(panel, field.name, row * kRowHeight + first_row_top, !field.enabled);
  if (field.control_type == kFuseCombo) {
    AddList(panel, label, field, dialogs, handler);
  } else {
    AddCheckBox(panel, label, field, handler);
  }
}

}  // namespace

void BuildFuseFields(int fuse_byte, QWidget& panel, Dialogs& dialogs,
                     const std::function<void()>& handler) {
  const int count = GetFuseFieldCount(fuse_byte);
  for (int field = 0; field < count; ++field) {
    BuildField(panel, field, kFuseFirstRowTop, ReadFuseField(fuse_byte, field), dialogs, handler);
  }
}

void BuildLockFields(QWidget& panel, Dialogs& dialogs, const std::function<void()>& handler) {
  const int count = GetLockFieldCount();
  for (int field = 0; field < count; ++field) {
    BuildField(panel, field, kLockFirstRowTop, ReadLockField(field), dialogs, handler);
  }
}

void ClearBitPanel(QWidget& panel) {
  // Deleting a widget takes it out of its parent's child list, so the loop runs over a copy.
  const QObjectList children = panel.children();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    // The widget is destroyed at once, so this must not be called from a handler of one of the
    // built controls: control would return into a deleted object. Children without the property
    // stay.
    if ((*child)->property(kBuiltProperty).toBool()) delete *child;
  }
}

}  // namespace flashet::gui
