#pragma once
// TForm1, the programmer's one window: device choice and identification, the fuse and lock
// panels, memory panels, serial number, other functions and the coloured log. Construction
// loads the device database, fills the device list, installs the log as the core's message
// sink (for the window's lifetime, no global) and restores the settings; the creation step
// then sets the caption and clears the programmer's USB autosuspend. Every Qt object carries
// the name of the control it stands for, so tests and screenshots find it with findChild.
//
// Seams for the parts built elsewhere: widgets() hands the fuse/lock editor its panels and
// edits, SetDeviceSelectedHandler() plugs the panel rebuild into device selection, and the
// WindowSettings object restores and stores the settings.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/memory_jobs.h"
#include "core/message.h"
#include "gui/busy_guard.h"
#include "gui/dialogs.h"
#include "gui/fuse_editor/fuse_editor_host.h"
#include "gui/window_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace flashet::gui {

class CaptionPanel;
class DeviceList;
class FuseLockEditor;
class GlowButton;
class LogView;
class LogoPicture;
class ProgressWindowScope;
class SerialNumberPanel;

// What the fuse and lock editor attaches to; every pointer is owned by the window.
struct FuseEditorWidgets {
  QWidget* fuse_group = nullptr;  // PGFuseBits
  CaptionPanel* fuses_low = nullptr;
  CaptionPanel* fuses_high = nullptr;
  CaptionPanel* fuses_extended = nullptr;
  QLineEdit* edit_low = nullptr;  // EditFBLow
  QLineEdit* edit_high = nullptr;
  QLineEdit* edit_extended = nullptr;
  GlowButton* fuse_write = nullptr;   // AdvGlowButton1
  GlowButton* fuse_verify = nullptr;  // AdvGlowButton2
  GlowButton* fuse_read = nullptr;    // AdvGlowButton3
  CaptionPanel* lock_panel = nullptr;  // PanelLockBits
  QWidget* lock_bar = nullptr;         // AdvPanelLBControl, survives every rebuild
  QLineEdit* edit_lock = nullptr;      // EditLB
  GlowButton* lock_write = nullptr;    // AdvGlowButton9
  GlowButton* lock_verify = nullptr;   // AdvGlowButton10
  GlowButton* lock_read = nullptr;     // AdvGlowButton11
};

// The log line of a close request refused while an operation runs.
inline constexpr const char* kCloseRefusedText =
    "An operation is running: the window stays open until it ends or is cancelled.";

// What a host hands the library-hosted window (FlashetLib's ShowProgrammerFormModal): texts as
// passed; a blank one keeps what the settings restored.
struct HostedWindowPreset {
  std::string device_name;  // trimmed-empty: the remembered device; else looked up as it stands
  std::string flash_file;
  std::string eeprom_file;
};

// The window is the fuse and lock editor's host: its clock, caption marker, busy state and
// dialogs serve the editor directly.
class TForm1 : public QWidget, public FuseEditorHost {
  Q_OBJECT

 public:
  // Null services take the process's defaults: MakeDialogs() and the registry settings.
  explicit TForm1(std::unique_ptr<Dialogs> dialogs = nullptr,
                  std::unique_ptr<WindowSettings> settings = nullptr);
  // The library-hosted window: the device and files of `preset` replace the remembered ones.
  // A device the database lacks leaves the remembered one selected and says so in the log.
  TForm1(QWidget* owner, HostedWindowPreset preset, std::unique_ptr<Dialogs> dialogs = nullptr,
         std::unique_ptr<WindowSettings> settings = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The caption set at start-up: "Flashet AVR v." and the four version numbers.
  const QString& BaseCaption() const { return base_caption_; }
  // True when construction found the device database; false means the window is closing.
  bool DeviceDatabaseFound() const { return database_found_; }

  // The core's message sink: kind 0 black, 1 red, 2 green; line_end 0 continues the last line.
  void LogMessage(const char* text, int kind, int line_end);
  // Appends "*" once the caption shows a project (differs from BaseCaption).
  void MarkModified() override;
  // The caption of a loaded or saved project: BaseCaption + " - " + path, marker cleared.
  void ShowProjectInCaption(const QString& path);
  // Selects the list entry named exactly `name`; throws Error("Internal error!") when none.
  void SelectDevInListByName(const std::string& name);
  // Send the clock chosen in CBFreq, or 1 kHz, to the programmer; true when confirmed.
  bool SetSelectedClock();
  bool SetSlowClock() override;
  // MarkModified, then the serial-number edits, byte count and radio buttons are enabled
  // exactly when "Enable automatic serial number" is checked.
  void CBSNClick();

  // The memory operations of the panels, each behind its own progress window, which leaves
  // with every way out of the call. False after a failure the core logged, a cancel, a
  // verification mismatch or (EEPROM) a box; file errors are raised.
  bool WriteFlash();
  bool WriteEEPROM();

  // Busy state of every glow button and the actions bound to them (so shortcuts are off too).
  // Prefer the guard: Busy() disables now and enables again on every way out.
  void DisableButtons() override;
  void EnableButtons() override;
  [[nodiscard]] ButtonsBusyGuard Busy();

  Dialogs& dialogs() override { return *dialogs_; }
  FuseEditorWidgets widgets() const;
  // The editor of the fuse and lock panels; only a window that found its database has one.
  FuseLockEditor& fuse_editor() { return *fuse_editor_; }
  // Runs after the core's current device followed a new list selection: the place where the
  // fuse and lock panels are rebuilt and the byte edits refreshed.
  void SetDeviceSelectedHandler(std::function<void()> handler);

  // Runs `action`; an error it raises is shown in the error box, as every handler's is.
  void RunHandler(const std::function<void()>& action);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildWindow();
  void BuildActions();
  void BuildMicrocontrollerPanel();
  void BuildFusePanel();
  void BuildFlashPanel();
  void BuildEEPROMPanel();
  void BuildLockPanel();
  void BuildSerialNumberPanel();
  void BuildOtherFunctionsPanel();
  void BuildLog();
  void ConnectHandlers();
  void AttachFuseEditor();

  void Construct();
  void FormCreate();
  void PresetDevice(const std::string& name);
  void PresetFiles(const HostedWindowPreset& preset);
  void FormClose();
  void CheckUsbPowerManagement();

  void LvDevicesChange();
  // The fuse and lock panels for the device just made current, and the four byte edits.
  void RebuildFuseAndLockPanels();
  void ActIdentifyMicrocontrollerExecute();
  void CBFreqChange();
  void AdvGlowButton6Click();
  void AdvPicture2Click();

  // Memory panels, chip erase and Write all (memory_operations.cpp).
  void ConnectMemoryHandlers();
  QLineEdit& FileEdit(Memory memory) const;
  bool IsChecked(const char* check_box) const;
  void EdFileChange(QLineEdit& edit);
  void ChooseHexFile(Memory memory);
  void BtnSelectFlashFileClick();
  void BtnSelectEEPROMFileClick();
  bool WriteAndVerify(Memory memory, const TVTXHexFile& image, ProgressWindowScope& progress);
  // An EEPROM write whose image holds only the serial number: only the number's bytes change.
  bool WriteSerialNumberAlone(const TVTXHexFile& image, ProgressWindowScope& progress);
  void BtnWriteFlashClick();
  void BtnWriteEEPROMClick();
  void VerifyMemory(Memory memory);
  void BtnVerifyFlashClick();
  void BtnVerifyEEPROMClick();
  void ReadMemoryToNewFile(Memory memory);
  void BtnReadFlashClick();
  void BtnReadEEPROMClick();
  void ActChipEraseExecute();
  void ActWriteAllExecute();
  // Nothing when a fuse step failed (the log says so and Write all ends without a box).
  std::optional<bool> WriteAllSteps();

  static void LogMessageSink(void* context, const char* text, int kind, int line_end);

  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<WindowSettings> settings_;
  std::optional<ScopedMessageSink> log_sink_;
  std::function<void()> device_selected_handler_;
  std::optional<std::string> preset_device_;  // the hosted window's device name
  std::unique_ptr<FuseLockEditor> fuse_editor_;
  SerialNumberPanel* serial_number_ = nullptr;  // owned by its panel
  QString base_caption_;
  bool database_found_ = false;
  bool settings_restored_ = false;
  bool store_usable_ = true;  // false: a store that could not be read is not written over
  bool closed_ = false;
  bool placed_ = false;
  int busy_depth_ = 0;

  // Cancel request of a running memory operation, set by its progress window.
  uint8_t cancel_flag_ = 0;

  CaptionPanel* microcontroller_panel_ = nullptr;
  DeviceList* devices_ = nullptr;
  CaptionPanel* fuse_panel_ = nullptr;
  QWidget* fuse_group_ = nullptr;
  CaptionPanel* fuses_low_ = nullptr;
  CaptionPanel* fuses_high_ = nullptr;
  CaptionPanel* fuses_extended_ = nullptr;
  QLineEdit* edit_fb_low_ = nullptr;
  QLineEdit* edit_fb_high_ = nullptr;
  QLineEdit* edit_fb_extended_ = nullptr;
  CaptionPanel* flash_panel_ = nullptr;
  CaptionPanel* eeprom_panel_ = nullptr;
  CaptionPanel* lock_panel_ = nullptr;
  QWidget* lock_bar_ = nullptr;
  QLineEdit* edit_lb_ = nullptr;
  CaptionPanel* serial_panel_ = nullptr;
  CaptionPanel* other_panel_ = nullptr;
  QComboBox* freq_ = nullptr;
  LogoPicture* logo_ = nullptr;
  LogView* log_ = nullptr;

  QAction* act_identify_ = nullptr;
  QAction* act_chip_erase_ = nullptr;
  QAction* act_write_all_ = nullptr;
  QAction* act_save_settings_ = nullptr;
  QAction* act_load_settings_ = nullptr;
};

}  // namespace flashet::gui
