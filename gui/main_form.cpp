// TForm1's start-up: its services, its parts and their handlers, the device database and the
// restored settings; the hosted window's preset device and files.
#include "gui/main_form.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>

#include "core/chip.h"
#include "core/device_database.h"
#include "core/link.h"
#include "gui/blank_check_action.h"
#include "gui/caption_panel.h"
#include "gui/device_list.h"
#include "gui/file_drop.h"
#include "gui/focus_frame.h"
#include "gui/fuse_editor/fuse_lock_editor.h"
#include "gui/fuse_editor/showing_errors.h"
#include "gui/glow_button.h"
#include "gui/log_view.h"
#include "gui/main_form_heights.h"
#include "gui/logo_picture.h"
#include "gui/native_window_watch.h"
#include "gui/panels_scroll_area.h"
#include "gui/programmer_in_caption.h"
#include "gui/project_actions.h"
#include "gui/recent_projects.h"
#include "gui/serial_number.h"
#include "gui/settings_store_check.h"
#include "gui/visual_tab_order.h"
#include "platform/error.h"
#include "platform/usb_power.h"

namespace flashet::gui {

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

}  // namespace flashet::gui
