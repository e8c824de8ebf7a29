// TForm1's start-up, the log sink, device selection and identification, the ISP clock, the
// firmware version, the logo, the caption and the busy state, and closing.
#include "gui/main_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/link.h"
#include "core/message.h"
#include "gui/blank_check_action.h"
#include "gui/caption_fit.h"
#include "gui/caption_panel.h"
#include "gui/device_list.h"
#include "gui/file_drop.h"
#include "gui/focus_frame.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/glow_button.h"
#include "gui/isp_clock_choice.h"
#include "gui/log_view.h"
#include "gui/logo_picture.h"
#include "gui/main_form_heights.h"
#include "gui/maker_web_site.h"
#include "gui/native_window_watch.h"
#include "gui/panels_scroll_area.h"
#include "gui/programmer_in_caption.h"
#include "gui/project_actions.h"
#include "gui/recent_projects.h"
#include "gui/serial_number.h"
#include "gui/settings_store_check.h"
#include "gui/unsaved_project_question.h"
#include "gui/visual_tab_order.h"
#include "gui/window_placement.h"
#include "platform/error.h"
#include "platform/usb_power.h"

namespace flashet::gui {
namespace {

constexpr int kSlowClockIndex = 0;
// What a window manager's title bar and borders take at most, before the frame is known.
constexpr int kTitleBarAllowance = 40;
// Below this the scrolled panels show too little to work with.
constexpr int kSmallestPanelsHeight = 120;

}  // namespace

TForm1::TForm1(std::unique_ptr<Dialogs> dialogs, std::unique_ptr<WindowSettings> settings)
    : dialogs_(dialogs ? std::move(dialogs) : MakeDialogs()),
      settings_(settings ? std::move(settings) : std::make_unique<RegistryWindowSettings>()) {
  BuildWindow();
  Construct();
  FormCreate();
}

TForm1::TForm1(QWidget* owner, HostedWindowPreset preset, std::unique_ptr<Dialogs> dialogs,
               std::unique_ptr<WindowSettings> settings)
    : QWidget(owner),
      dialogs_(dialogs ? std::move(dialogs) : MakeDialogs()),
      settings_(settings ? std::move(settings) : std::make_unique<RegistryWindowSettings>()),
      preset_device_(std::move(preset.device_name)) {
  BuildWindow();
  Construct();
  FormCreate();
  if (database_found_) PresetFiles(preset);
}

TForm1::~TForm1() {
  // Nothing the core says from here on may reach a log on its way out.
  log_sink_.reset();
  // Hidden first, as QWidget's own destructor would: a window on its way out checks no edit.
  hide();
  // The controls and parts are the window's Qt children, which QWidget would delete only after
  // the members: by then the dialogs and the editor they call would be gone. They go now,
  // while both still exist.
  while (!children().isEmpty()) delete children().constFirst();
}

void TForm1::Construct() {
  connect(&busy_, &BusyState::changed, this, [this](bool running) { FollowBusy(running); });
  // The form is cut off right of the last panel column; only the height can change.
  setFixedWidth(fuse_lock_.lock_panel->geometry().right() + 1);
  setMinimumHeight(kMinimumClientHeight);
  resize(width(), kDesignClientHeight);

  // First: the install directory itself may be read from the store.
  store_usable_ = CheckSettingsStoreAtStartUp(*dialogs_, this);
  if (!OpenMCLibrary()) {
    dialogs_->ShowMessage(this, MessageIcon::kError, "AVR devices data files not found!");
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  database_found_ = true;
  // Before the list is filled: its first selection already builds the panels.
  AttachFuseEditor();
  ConnectHandlers();
  InstallBlankCheck(*this, *this, *other_panel_);  // hook: blank check in the Other functions menu
  InstallFileDrop(*this, *this, *memory_panels_);   // hook: files dropped on the window and its edits
  InstallRecentProjectsMenu(*load_settings_button_, *this);  // hook: recent projects
  InstallVisualTabOrder(*this, ReadingOrder());  // hook: Tab walks the window as it is read
  new FocusFrame(*this);  // the window's child: shows where the keyboard focus is
  FillDeviceList(*devices_);
  log_->setReadOnly(true);
  log_sink_.emplace(MessageSink{&TForm1::LogMessageSink, this});
  settings_->Restore(*this, *serial_number_);
  settings_restored_ = true;
  if (!settings_->RestoredDevice()) Message(kFirstStartHint, kMessagePlain);
  window_watch_ = std::make_unique<NativeWindowWatch>(*this);
  connect(window_watch_.get(), &NativeWindowWatch::windowDestroyed, this, [this] { WindowDestroyed(); });
  // The progress window blocks this one: Qt drops the close request without a close event.
  connect(window_watch_.get(), &NativeWindowWatch::closeRequestedWhileBlocked, this, [this] {
    if (OperationRunning()) RefuseClose();
  });
  if (preset_device_) RunHandler([this] { PresetDevice(*preset_device_); });
}

namespace {
bool IsBlank(const std::string& text) { return QString::fromStdString(text).trimmed().isEmpty(); }
}  // namespace

void TForm1::PresetDevice(const std::string& name) {
  if (!IsBlank(name)) {
    // Looked up as passed: a name with blanks around it is not a device name.
    if (FindDeviceByName(name)) {
      SelectDevInListByName(GetDeviceName());
      return;
    }
    Message("Device " + name + " not found: the last used device stays selected.", kMessageError);
    // The failed search left no device current; the selected entry's device is current again.
    LvDevicesChange();
  }
  if (devices_->currentItem() != nullptr) devices_->scrollToItem(devices_->currentItem());
}

void TForm1::PresetFiles(const HostedWindowPreset& preset) {
  if (!IsBlank(preset.flash_file)) {
    memory_panels_->SetFileName(Memory::kFlash, QString::fromStdString(preset.flash_file));
  }
  if (!IsBlank(preset.eeprom_file)) {
    memory_panels_->SetFileName(Memory::kEEPROM, QString::fromStdString(preset.eeprom_file));
  }
}

void TForm1::AttachFuseEditor() {
  fuse_editor_ = std::make_unique<FuseLockEditor>(fuse_lock_, *this);
  connect(fuse_editor_.get(), &FuseLockEditor::modified, this, [this] { MarkModified(); });
}

void TForm1::ConnectHandlers() {
  connect(devices_, &QListWidget::itemSelectionChanged, this, [this] { RunHandler([this] { LvDevicesChange(); }); });
  connect(act_identify_, &QAction::triggered, this,
          [this] { RunHandler([this] { ActIdentifyMicrocontrollerExecute(); }); });
  connect(freq_, &QComboBox::currentIndexChanged, this, [this] { RunHandler([this] { CBFreqChange(); }); });
  connect(firmware_version_, &QPushButton::clicked, this, [this] { RunHandler([this] { AdvGlowButton6Click(); }); });
  connect(serial_number_, &SerialNumberPanel::modified, this, [this] { MarkModified(); });
  connect(memory_panels_, &MemoryPanels::modified, this, [this] { MarkModified(); });
  connect(this, &TForm1::deviceSelected, this, [this] { RunHandler([this] { RebuildFuseAndLockPanels(); }); });
  connect(logo_, &LogoPicture::clicked, this, [this] { RunHandler([this] { AdvPicture2Click(); }); });
  connect(act_save_settings_, &QAction::triggered, this, [this] { RunHandler([this] { SaveProject(*this); }); });
  connect(act_load_settings_, &QAction::triggered, this, [this] {
    RunHandler([this] {
      LoadProject(*this, [this](const DropPlan& plan) { TakeDroppedFiles(*this, *memory_panels_, plan); });
    });
  });
  connect(act_chip_erase_, &QAction::triggered, this, [this] { RunHandler([this] { ActChipEraseExecute(); }); });
  connect(act_write_all_, &QAction::triggered, this, [this] { RunHandler([this] { ActWriteAllExecute(); }); });
}

void TForm1::FormCreate() {
  caption_.base = QStringLiteral("Flashet AVR v.") + FLASHET_VERSION_FOUR;
  caption_.programmer = QString::fromStdString(ProgrammerToNameNow());
  ShowCaption();
  CheckUsbPowerManagement();
}

void TForm1::CheckUsbPowerManagement() {
  try {
    ClearEnhancedPowerManagement(UsbSysfsRoot());
  } catch (const Error& error) {
    // The window opens normally; later programmers are left for the next start.
    dialogs_->ShowMessage(this, MessageIcon::kError, QString::fromStdString(error.what()));
  }
}

void TForm1::RunHandler(const std::function<void()>& action) { RunShowingErrors(*dialogs_, this, action); }

void TForm1::LogMessageSink(void* context, const char* text, int kind, int line_end) {
  static_cast<TForm1*>(context)->LogMessage(text, kind, line_end);
}

void TForm1::LogMessage(const char* text, int kind, int line_end) {
  log_->LogMessage(QString::fromUtf8(text), kind, line_end);
}

void TForm1::ShowCaption() { setWindowTitle(caption_.Text()); }

void TForm1::MarkModified() {
  if (caption_.project_path.isEmpty() || caption_.modified) return;
  caption_.modified = true;
  ShowCaption();
}

void TForm1::ShowProjectInCaption(const QString& path) {
  caption_.project_path = path;
  caption_.modified = false;
  ShowCaption();
  RememberRecentProject(path);  // hook: every project loaded or saved joins the recent ones
}

void TForm1::DiscardProjectChanges() {
  caption_.modified = false;
  ShowCaption();
}

void TForm1::LvDevicesChange() {
  const QString caption = devices_->SelectedCaption();
  if (devices_->SelectedIndex() < 0) return;
  FindDeviceByName(caption.toStdString());
  emit deviceSelected();
}

void TForm1::SelectDevInListByName(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  for (int row = 0; row < devices_->count(); ++row) {
    if (devices_->item(row)->text() == wanted) {
      if (row != devices_->SelectedIndex()) devices_->SelectRow(row);
      devices_->scrollToItem(devices_->item(row));
      return;
    }
  }
  throw Error("Internal error!");
}

void TForm1::ActIdentifyMicrocontrollerExecute() {
  const BusyScope busy(busy_);
  Signature signature{};
  if (!SetSlowClock() || !ReadSignature(signature)) return;
  if (FindDeviceBySignature(signature[0], signature[1], signature[2])) {
    SelectDevInListByName(GetDeviceName());
  } else {
    // The failed search left no device current: the list must not show one either.
    devices_->clearSelection();
    devices_->setCurrentItem(nullptr);
  }
}

void TForm1::RebuildFuseAndLockPanels() {
  fuse_editor_->RebuildBitPanels();
  fuse_editor_->OnLowFuseBitChange();
  fuse_editor_->OnHighFuseBitChange();
  fuse_editor_->OnExtendedFuseBitChange();
  fuse_editor_->OnLockBitChange();
  // The field names are new captions in the window's face.
  FitCaptionsToBoxes(*fuse_group_);
  FitCaptionsToBoxes(*fuse_lock_.lock_panel);
}

void TForm1::ApplyFuseLockBytes(const FuseLockBytes& bytes) {
  fuse_editor_->RebuildBitPanels();
  fuse_editor_->SetPanelValue(bytes.low, *fuse_lock_.fuse_panels[0]);
  fuse_editor_->OnLowFuseBitChange();
  fuse_editor_->SetPanelValue(bytes.high, *fuse_lock_.fuse_panels[1]);
  fuse_editor_->OnHighFuseBitChange();
  fuse_editor_->SetPanelValue(bytes.extended, *fuse_lock_.fuse_panels[2]);
  fuse_editor_->OnExtendedFuseBitChange();
  fuse_editor_->SetPanelValue(bytes.lock, *fuse_lock_.lock_panel);
  fuse_editor_->OnLockBitChange();
}

WindowState TForm1::State() const {
  WindowState state;
  memory_panels_->FillState(state);
  state.isp_clock = freq_->currentIndex();
  state.device_row = devices_->SelectedIndex();
  state.device_name = devices_->SelectedCaption();
  if (fuse_editor_) {
    state.fuse_lock = FuseLockBytes{.low = fuse_editor_->GetPanelValue(*fuse_lock_.fuse_panels[0]),
                                    .high = fuse_editor_->GetPanelValue(*fuse_lock_.fuse_panels[1]),
                                    .extended = fuse_editor_->GetPanelValue(*fuse_lock_.fuse_panels[2]),
                                    .lock = fuse_editor_->GetPanelValue(*fuse_lock_.lock_panel)};
  }
  state.serial = serial_number_->State();
  return state;
}

void TForm1::Apply(const WindowState& state) {
  memory_panels_->Apply(state);
  ChooseRememberedIspClock(*freq_, state.isp_clock);
  if (state.device_row < 0) {
    devices_->clearSelection();
  } else {
    devices_->SelectRow(state.device_row < devices_->count() ? state.device_row : 0);
  }
  if (state.fuse_lock && fuse_editor_) ApplyFuseLockBytes(*state.fuse_lock);
  serial_number_->Apply(state.serial);
}

int TForm1::SelectedClock() const { return freq_->currentIndex(); }

bool TForm1::SetSelectedClock() { return SetSPIClock(SelectedClock()); }

bool TForm1::SetSlowClock() { return SetSPIClock(kSlowClockIndex); }

void TForm1::CBFreqChange() {
  SetSelectedClock();
  MarkModified();
}

void TForm1::AdvGlowButton6Click() {
  uint8_t major = 0;
  uint8_t minor = 0;
  if (ReadFirmwareVersion(major, minor)) {
    dialogs_->ShowMessage(this, MessageIcon::kInformation,
                          QString("Firmware version %1.%2.").arg(major).arg(minor));
  } else {
    dialogs_->ShowMessage(this, MessageIcon::kError, "Firmware version rading failed!");
  }
}

void TForm1::AdvPicture2Click() {
  const QUrl site = MakerWebSite();
  if (!dialogs_->OpenUrl(site)) {
    dialogs_->ShowMessage(this, MessageIcon::kWarning,
                          "Cannot open the web site " + site.toString() + "!");
  }
}

void TForm1::FollowBusy(bool running) {
  for (GlowButton* button : findChildren<GlowButton*>()) button->setEnabled(!running);
  // Queued: the operation's own code still runs above this call.
  if (!running && window_gone_) QMetaObject::invokeMethod(this, [this] { WindowDestroyed(); }, Qt::QueuedConnection);
}

void TForm1::WindowDestroyed() {
  window_gone_ = true;
  if (OperationRunning()) return;  // FollowBusy comes back here
  // No question about the project: there is no window left to ask in.
  FormClose();
  close();
}

void TForm1::RefuseClose() {
  Message(kCloseRefusedText, kMessageError);
  // The transfer's progress dots go on in a line of their own, not behind this one.
  Message("", kMessagePlain);
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (OperationRunning()) {
    // The operation still holds the chip, the log and the progress window: closing now would
    // hide its result and store settings half-way through it. The window stays.
    event->ignore();
    RefuseClose();
    return;
  }
  // hook: a modified project is saved, discarded or keeps the window open.
  if (!closed_ && !ConfirmCloseWithProject(*this)) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TForm1::FormClose() {
  if (closed_) return;
  closed_ = true;
  // The log goes first: nothing stored from here on may write into a closing window.
  log_sink_.reset();
  // Settings that were never restored are not stored: that would replace the user's own.
  // A store that cannot be written shows its reason; the values before it stay written.
  if (settings_restored_ && store_usable_) {
    RunHandler([this] {
      settings_->Store(*this, *serial_number_);
      StoreWindowPlace(*this);  // hook: where the window was, for the next start
    });
  }
}

void TForm1::FitToScreen() {
  if (screen() == nullptr) return;
  const QRect room = screen()->availableGeometry();
  const int known_frame = frameGeometry().height() - height();
  // A window manager adds its frame only after the first show: until then, a title bar's room.
  const int frame = known_frame > 0 ? known_frame : kTitleBarAllowance;
  const int fitting = room.height() - frame;
  if (height() <= fitting) return;
  if (fitting < kMinimumClientHeight) {
    setMinimumHeight(std::max(fitting, kLogHeight + kSmallestPanelsHeight));
    // Room for the panels' scroll bar, where the screen is wide enough for it.
    const int bar = panels_area_->verticalScrollBar()->sizeHint().width();
    if (width() + bar <= room.width()) setFixedWidth(width() + bar);
  }
  resize(width(), std::max(fitting, minimumHeight()));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  FitToScreen();
  // hook: where it was last, or centred; always on a screen. A start-up that restored no
  // settings (no device database) reads none either.
  PlaceWindow(*this, settings_restored_ ? StoredWindowPlace() : std::nullopt);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Docked to the bottom at full width, keeping its height; the panels stay where they are.
  log_->setGeometry(0, height() - kLogHeight, width(), kLogHeight);
  // From the minimum height up the whole page shows (its foot under the log, as designed);
  // below it, on a small screen, the page scrolls above the log.
  const int page_height = panels_area_->page().height();
  panels_area_->setGeometry(0, 0, width(), height() >= kMinimumClientHeight ? page_height : height() - kLogHeight);
}

}  // namespace flashet::gui
