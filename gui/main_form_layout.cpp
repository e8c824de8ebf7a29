// TForm1's panels and controls at their places in the client area. Positions are fixed
// pixels: the width never changes, and only the log follows the height.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <array>

#include "gui/button_tooltips.h"
#include "gui/control_tooltips.h"
#include "gui/caption_fit.h"
#include "gui/caption_panel.h"
#include "gui/device_list.h"
#include "gui/fuse_group_scroll_area.h"
#include "gui/glow_button.h"
#include "gui/log_view.h"
#include "gui/logo_picture.h"
#include "gui/main_form.h"
#include "gui/memory_panels.h"
#include "gui/panel_check_box.h"
#include "gui/panels_scroll_area.h"
#include "gui/serial_number.h"
#include "gui/window_style.h"

namespace flashet::gui {
namespace {

using Side = CaptionPanel::CaptionSide;

// Hands back the pointer in its own type, so a control is created, named and placed in one
// expression. The names are more than labels: handlers elsewhere find controls by them, as
// IsChecked does with "CBSN", and a renamed control makes that lookup return null.
template <class Widget>
Widget* Named(Widget* widget, const char* name, QRect geometry) {
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  return Named(new QLabel(text, parent), name, geometry);
}

// A borderless byte edit of a button bar, "0x00" until a device is selected.
QLineEdit* AddByteEdit(QWidget* parent, const char* name, int left, int top) {
  auto* edit = Named(new QLineEdit("0x00", parent), name, QRect(left, top, 31, 21));
  // Frame and margins go so that the four characters of "0x00" have the full 31 pixels.
  edit->setFrame(false);
  edit->setAlignment(Qt::AlignCenter);
  edit->setTextMargins(0, 0, 0, 0);
  MarkFitText(*edit);
  return edit;
}

// "Write", "Verify", "Read" at 7, 55 and 103 of a button bar; their tooltips name `bits`.
std::array<QAbstractButton*, 3> AddBarButtons(QWidget* bar, const QString& bits, const char* write,
                                              const char* verify, const char* read) {
  constexpr int kTop = 7;
  // The order Write, Verify, Read is part of the result: it is stored as it stands in fuse_lock_,
  // and ReadingOrder walks it for the tab stops. Each button is 42 wide with a gap of 6, so 7 + 42
  // + 6 = 55 and 55 + 42 + 6 = 103; the last one ends at 145, clear of the first byte edit at 161.
  std::array<QAbstractButton*, 3> buttons{new GlowButton(write, "Write", bar), new GlowButton(verify, "Verify", bar),
                                          new GlowButton(read, "Read", bar)};
  buttons[0]->setGeometry(7, kTop, 42, 21);
  buttons[0]->setToolTip("Write the " + bits);
  buttons[1]->setGeometry(55, kTop, 42, 21);
  buttons[1]->setToolTip("Verify the " + bits);
  buttons[2]->setGeometry(103, kTop, 42, 21);
  buttons[2]->setToolTip("Read the " + bits);
  return buttons;
}

}  // namespace

// Builds the whole window in an order that matters. The actions come first because the panels'
// buttons take captions and bindings from them. The panels are then created straight on the
// window, gathered onto the scrolling page, and only after that is the log added. Caption fitting
// and tooltips walk the finished window, so a control added below them would be missed.
void TForm1::BuildWindow() {
  setObjectName("Form1");
  setStyleSheet(WindowStyleSheet());
  BuildActions();
  BuildMicrocontrollerPanel();
  BuildFusePanel();
  memory_panels_ = new MemoryPanels(*this, *this);
  BuildLockPanel();
  BuildSerialNumberPanel();
  BuildOtherFunctionsPanel();
  // Must stay ahead of BuildLog: it moves every direct child widget of the window onto the
  // scrolling page, and the log has to remain docked outside it.
  GatherPanels();
  BuildLog();
  // Covers the captions that exist by now. The fuse and lock field names change with the device,
  // and RebuildFuseAndLockPanels fits those again itself.
  FitCaptionsToBoxes(*this);
  GiveButtonsToolTips(*this);  // hook: every button says what it does and its shortcut
  GiveControlsToolTips(*this);  // and every other control that takes the focus
}

// Creates the five actions that the buttons share with the keyboard. They are children of the
// window, which deletes them.
void TForm1::BuildActions() {
  const auto make = [this](const char* name, const QString& caption, const QKeySequence& keys) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to a widget; there is no menu or tool bar
    // here to hold it, so the window does.
    addAction(action);
    // From here on the action follows the busy state by itself, which is why FollowBusy has only
    // the glow buttons to switch.
    busy_.Follow(*action);
    return action;
  };
  act_identify_ = make("ActIdentifyMicrocontroller", "Identify microcontroller", QKeySequence(Qt::Key_F5));
  // The key stands in the text because BuildOtherFunctionsPanel uses the action's text as the
  // button's caption. The identify action above has no key in its text; its button spells out
  // "(F5)" on its own.
  act_chip_erase_ = make("ActChipErase", "Chip erase (F8)", QKeySequence(Qt::Key_F8));
  act_write_all_ = make("ActWriteAll", "Write all (F4)", QKeySequence(Qt::Key_F4));
  act_save_settings_ = make("ActSaveSettings", "Save settings (Ctrl+S)", QKeySequence(Qt::CTRL | Qt::Key_S));
  act_load_settings_ = make("ActLoadSettings", "Load settings (Ctrl+O)", QKeySequence(Qt::CTRL | Qt::Key_O));
}

void TForm1::BuildMicrocontrollerPanel() {
  auto* panel = new CaptionPanel("PanelMicrocontroller", "Microcontroller", kPanelBody, Side::kTop, this);
  panel->setGeometry(0, 0, 382, 134);
  devices_ = new DeviceList(panel);
  devices_->setGeometry(7, 22, 154, 103);
  identify_button_ = new GlowButton("BtnIdentifyMicrocontroller", "Identify microcontroller (F5)", panel);
  identify_button_->setGeometry(167, 100, 170, 25);
  identify_button_->BindAction(act_identify_);
}

// Stacks three parts that fill the panel exactly: 18 pixels for the caption, the scroll area of
// 365 down to 383, and the control bar of 35 down to 418. Changing one height means moving the
// others. The three byte panels sit on the scroll area's inner page, so they can grow past the
// visible part.
void TForm1::BuildFusePanel() {
  auto* fuse_panel = new CaptionPanel("PanelFuseBits", "Fuse bits", kPanelBody, Side::kTop, this);
  fuse_panel->setGeometry(0, 135, 382, 418);
  auto* group = new FuseGroupScrollArea(fuse_panel);
  group->setGeometry(0, 18, 382, 365);
  fuse_group_ = group;
  QWidget* page = &group->panels();
  // Until the editor sizes them for a device, the byte panels stand at their minimum heights.
  auto* low = new CaptionPanel("PanelFusesLow", "Low", kFuseBytePanelBody, Side::kLeft, page);
  low->setGeometry(0, 0, 382, 50);
  auto* high = new CaptionPanel("PanelFusesHigh", "High", kFuseBytePanelBody, Side::kLeft, page);
  high->setGeometry(0, 50, 382, 50);
  auto* extended = new CaptionPanel("PanelFusesExtended", "Extended", kFuseBytePanelBody, Side::kLeft, page);
  extended->setGeometry(0, 100, 382, 80);
  // The order low, high, extended is relied on by index: ApplyFuseLockBytes and State take [0],
  // [1] and [2] for these bytes.
  fuse_lock_.fuse_panels = {low, high, extended};

  auto* bar = Named(new QWidget(fuse_panel), "PanelFuseBitsControl", QRect(0, 383, 382, 35));
  fuse_lock_.fuse_buttons = AddBarButtons(bar, "fuse bits", "AdvGlowButton1", "AdvGlowButton2", "AdvGlowButton3");
  QLineEdit* edit_low = AddByteEdit(bar, "EditFBLow", 161, 7);
  edit_low->setToolTip("Fuse bit (low)");
  QLineEdit* edit_high = AddByteEdit(bar, "EditFBHigh", 198, 7);
  edit_high->setToolTip("Fuse bit (high)");
  QLineEdit* edit_extended = AddByteEdit(bar, "EditFBExtended", 235, 7);
  edit_extended->setToolTip("Fuse bit (extended)");
  fuse_lock_.fuse_edits = {edit_low, edit_high, edit_extended};
}

// Starts the right-hand column at 383, one pixel after the fuse panel's 382. The panels below keep
// the same one-pixel gap: this one ends at 161 + 136 = 297 and the serial number panel begins at
// 298. The bar again closes the panel, 101 + 35 = 136.
void TForm1::BuildLockPanel() {
  auto* lock_panel = new CaptionPanel("PanelLockBits", "Lock bits", kPanelBody, Side::kTop, this);
  lock_panel->setGeometry(383, 161, 358, 136);
  lock_bar_ = Named(new QWidget(lock_panel), "AdvPanelLBControl", QRect(0, 101, 358, 35));
  fuse_lock_.lock_panel = lock_panel;
  fuse_lock_.lock_buttons = AddBarButtons(lock_bar_, "lock bits", "AdvGlowButton9", "AdvGlowButton10", "AdvGlowButton11");
  fuse_lock_.lock_edit = AddByteEdit(lock_bar_, "EditLB", 161, 7);
}

void TForm1::BuildSerialNumberPanel() {
  serial_panel_ = new CaptionPanel("PanelSerialNumber", "Serial number", kPanelBody, Side::kTop, this);
  serial_panel_->setGeometry(383, 298, 358, 87);
  auto* enabled = Named(new PanelCheckBox("Enable automatic serial number", serial_panel_), "CBSN", QRect(7, 22, 250, 17));
  AddLabel(serial_panel_, "LblSNAddress", "Start address (hex)", QRect(7, 42, 110, 15));
  AddLabel(serial_panel_, "LblSN", "Serial number (hex)", QRect(124, 42, 110, 15));
  AddLabel(serial_panel_, "LblSNnob", "Number of bytes", QRect(241, 42, 110, 15));
  // Digits only, without a prefix: "1F" can be typed, "0x1F" cannot. The star also accepts an
  // empty edit, so whoever reads these edits has to expect empty text.
  const QRegularExpression hex_digits("[0-9A-Fa-f]*");
  auto* address = Named(new QLineEdit("0", serial_panel_), "EdSNAddress", QRect(7, 59, 100, 21));
  address->setMaxLength(kSerialAddressDigits);
  auto* number = Named(new QLineEdit("0", serial_panel_), "EdSN", QRect(124, 59, 100, 21));
  number->setMaxLength(kSerialNumberDigits);
  for (QLineEdit* edit : {address, number}) {
    edit->setAlignment(Qt::AlignRight);
    edit->setValidator(new QRegularExpressionValidator(hex_digits, edit));
    // Both edits, the byte count and the radio buttons start disabled, in step with the check box,
    // which starts unticked.
    edit->setEnabled(false);
  }
  auto* byte_count = Named(new QComboBox(serial_panel_), "CBSNnob", QRect(241, 59, 60, 21));
  // The items are bare decimal numbers because WriteSerialNumberAlone compares the current text
  // with "2"; adding a unit to them would make it take the wrong width.
  for (const int count : kSerialByteCounts) byte_count->addItem(QString::number(count));
  // Preselects the second entry of kSerialByteCounts, so reordering that list changes the default
  // too.
  byte_count->setCurrentIndex(1);
  byte_count->setEnabled(false);
  auto* in_flash = Named(new PanelRadioButton("In flash", serial_panel_), "RBSNFlash", QRect(250, 20, 100, 17));
  in_flash->setChecked(true);
  auto* in_eeprom = Named(new PanelRadioButton("In EEPROM", serial_panel_), "RBSNEEPROM", QRect(250, 20, 100, 17));
  // Radio buttons with the same parent exclude each other, so choosing one clears the other
  // without a button group.
  for (QRadioButton* choice : {in_flash, in_eeprom}) {
    choice->setEnabled(false);
    choice->setVisible(false);
  }
  // Owned by its panel.
  serial_number_ = new SerialNumberPanel(*serial_panel_,
                                         SerialNumberControls{.enabled = enabled,
                                                              .address = address,
                                                              .number = number,
                                                              .byte_count = byte_count,
                                                              .in_flash = in_flash,
                                                              .in_eeprom = in_eeprom},
                                         *dialogs_);
}

void TForm1::BuildOtherFunctionsPanel() {
  other_panel_ = new CaptionPanel("PanelOtherFunctions", "Other functions", kPanelBody, Side::kTop, this);
  other_panel_->setGeometry(383, 386, 358, 169);
  AddLabel(other_panel_, "LblISPFrequency", "ISP frequency", QRect(7, 26, 80, 15));
  freq_ = Named(new QComboBox(other_panel_), "CBFreq", QRect(90, 23, 90, 21));
  // The position in this list is the clock: SelectedClock passes the index to SetSPIClock,
  // SetSlowClock relies on index 0 being the slow one, and State stores the index. Inserting or
  // reordering entries would change the meaning of all three.
  freq_->addItems({"1 kHz", "5 kHz", "50 kHz", "100 kHz", "280 kHz", "560 kHz", "1120 kHz"});
  freq_->setEditable(false);
  freq_->setCurrentIndex(0);

  // Makes a button for an action that BuildActions has already created, as its caption is read
  // from the action. The rows are 28 pixels apart with buttons 23 high; the last one ends at 136 +
  // 23 = 159, inside the panel's 169.
  const auto action_button = [this](const char* name, QAction* action, int top) {
    auto* button = new GlowButton(name, action->text(), other_panel_);
    button->setGeometry(7, top, 173, 23);
    button->BindAction(action);
    return button;
  };
  chip_erase_button_ = action_button("BtnChipErase", act_chip_erase_, 52);
  write_all_button_ = action_button("BtnWriteAll", act_write_all_, 80);
  load_settings_button_ = action_button("BtnLoadSettings", act_load_settings_, 108);
  save_settings_button_ = action_button("BtnSaveSettings", act_save_settings_, 136);
  // No action stands behind this button, so it has no shortcut and rests during an operation only
  // because FollowBusy disables the glow buttons.
  firmware_version_ = new GlowButton("AdvGlowButton6", "Firmware version", other_panel_);
  firmware_version_->setGeometry(190, 23, 160, 23);
  firmware_version_->setToolTip("Read the programmer's firmware version");

  logo_ = new LogoPicture(other_panel_);
  logo_->setGeometry(190, 62, 160, 97);
}

// Lists the tab stops as the window is read: the left column first, then the memory panels, the
// lock bits, the serial number, the other functions and finally the log. It needs a window that is
// fully built. The flag is set for the three fuse byte panels and the lock panel, entries that
// name a container and not a single control.
std::vector<TabStop> TForm1::ReadingOrder() const {
  std::vector<TabStop> stops = {{devices_}, {identify_button_}};
  for (QWidget* panel : fuse_lock_.fuse_panels) stops.push_back({panel, true});
  for (QWidget* button : fuse_lock_.fuse_buttons) stops.push_back({button});
  for (QWidget* edit : fuse_lock_.fuse_edits) stops.push_back({edit});
  for (QWidget* control : memory_panels_->TabStops()) stops.push_back({control});
  stops.push_back({fuse_lock_.lock_panel, true});
  for (QWidget* button : fuse_lock_.lock_buttons) stops.push_back({button});
  stops.push_back({fuse_lock_.lock_edit});
  for (QWidget* control : serial_number_->TabStops()) stops.push_back({control});
  // The list's type is spelled out because the pointers are of different classes and have to
  // convert to one common type.
  for (QWidget* control : std::initializer_list<QWidget*>{freq_, firmware_version_, chip_erase_button_, write_all_button_,
                                                          load_settings_button_, save_settings_button_, log_}) {
    stops.push_back({control});
  }
  return stops;
}

void TForm1::GatherPanels() {
  // Taken before the scroll area exists. Listed afterwards, the area would be among the window's
  // children and would be moved onto its own page.
  const QList<QWidget*> panels = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  panels_area_ = new PanelsScrollArea(this);
  // Each keeps its place, now on the page.
  for (QWidget* panel : panels) panel->setParent(&panels_area_->page());
  // Only now do the panels stand on the page, so only now can its size follow from them.
  panels_area_->FitPageToPanels();
  // The area starts as large as its page, with nothing to scroll; resizeEvent sets its size from
  // then on.
  panels_area_->setGeometry(QRect(QPoint(0, 0), panels_area_->page().size()));
}

void TForm1::BuildLog() {
  log_ = new LogView(this);
  // The numbers repeat the shared heights: 551 + 105 = 656, with 105 being kLogHeight and 656
  // kDesignClientHeight. Change them together, since resizeEvent docks the log by the constants.
  // Created after the panels' area, the log lies above it and covers the foot of the page.
  log_->setGeometry(0, 551, 852, 105);
}

}  // namespace flashet::gui
