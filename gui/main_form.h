#pragma once
// TForm1, the programmer's one window: device choice and identification, the fuse and lock
// panels, memory panels, serial number, other functions and the coloured log. Construction
// loads the device database, fills the device list, installs the log as the core's message
// sink (for the window's lifetime, no global) and restores the settings; the creation step
// then sets the caption and clears the programmer's USB autosuspend. Every Qt object carries
// the name of the control it stands for, so tests and screenshots find it with findChild.
//
// Its parts are classes of their own: the fuse and lock editor (FuseLockEditor), the memory
// panels (MemoryPanels) and the serial number (SerialNumberPanel); the window holds them, its
// own controls, the busy state and the caption. What settings and projects keep goes in and out
// as a WindowState (State / Apply); the WindowSettings object restores and stores it. The
// services outside the window (settings, projects, recent projects, drops, blank check, the
// question before closing) see it only as a ProjectWindow or a MemoryPanelsHost. Its methods are
// defined by idea in the main_form_*.cpp files.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/message.h"
#include "gui/dialogs.h"
#include "gui/fuse_editor/busy_state.h"
#include "gui/fuse_editor/fuse_editor_host.h"
#include "gui/memory_panels.h"
#include "gui/project_window.h"
#include "gui/visual_tab_order.h"
#include "gui/window_caption.h"
#include "gui/window_settings.h"
#include "gui/window_state.h"

class QAction;
class QComboBox;
class QLineEdit;

namespace flashet {
class ProductionJob;
}

namespace flashet::gui {

class CaptionPanel;
class DeviceList;
class FuseLockEditor;
class GlowButton;
class LogView;
class LogoPicture;
class NativeWindowWatch;
class PanelsScrollArea;
class SerialNumberPanel;

// The log line of a close request refused while an operation runs. The window does not close
// by itself once the operation ends: that would hide its result.
inline constexpr const char* kCloseRefusedText =
    "An operation is running: the window stays open; close the window again once it has ended.";

// The log's first line while no device is known from an earlier run: what a newcomer does first.
inline constexpr const char* kFirstStartHint = "Press Identify (F5) or choose the microcontroller.";

// What a host hands the library-hosted window (FlashetLib's ShowProgrammerFormModal): texts as
// passed; a blank one keeps what the settings restored.
struct HostedWindowPreset {
  std::string device_name;  // trimmed-empty: the remembered device; else looked up as it stands
  std::string flash_file;
  std::string eeprom_file;
};

// The window serves its parts directly: its clock, caption marker, busy state and dialogs.
class TForm1 : public QWidget, public MemoryPanelsHost, public ProjectWindow {
  Q_OBJECT

 public:
  // Null services take the process's defaults: MakeDialogs() and the registry settings.
  explicit TForm1(std::unique_ptr<Dialogs> dialogs = nullptr,
                  std::unique_ptr<WindowSettings> settings = nullptr);
  // The library-hosted window: the device and files of `preset` replace the remembered ones.
  // A device the database lacks leaves the remembered one selected and says so in the log.
  TForm1(QWidget* owner, HostedWindowPreset preset, std::unique_ptr<Dialogs> dialogs = nullptr,
         std::unique_ptr<WindowSettings> settings = nullptr);
  // Every control and part goes while the dialogs and the editor they call still exist.
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The caption set at start-up: "Flashet AVR v." and the four version numbers.
  const QString& BaseCaption() const { return caption_.base; }
  // The path of the project last loaded or saved (empty: none), and whether it changed since.
  const QString& ProjectPath() const override { return caption_.project_path; }
  bool ProjectModified() const override { return caption_.modified; }
  // True when construction found the device database; false means the window is closing.
  bool DeviceDatabaseFound() const { return database_found_; }

  // The core's message sink: kind 0 black, 1 red, 2 green; line_end 0 continues the last line.
  void LogMessage(const char* text, int kind, int line_end);
  // Marks the project as changed ("*" in the caption); without a project nothing is marked.
  void MarkModified();
  // The project just loaded or saved: BaseCaption + " - " + path, marker cleared.
  void ShowProjectInCaption(const QString& path) override;
  // The project's changes are given up (the user chose not to save them): marker cleared.
  void DiscardProjectChanges() override;
  WindowDialogs Boxes() override { return {*dialogs_, this}; }
  // Selects the list entry named exactly `name`; throws Error("Internal error!") when none.
  void SelectDevInListByName(const std::string& name) override;
  // Send the clock chosen in CBFreq, or 1 kHz, to the programmer; true when confirmed.
  bool SetSelectedClock() override;
  int SelectedClock() const override;
  bool SetSlowClock() override;

  // What settings and projects keep, as the controls show it. Only a window that found its
  // database has its panels.
  WindowState State() const override;
  // The state into the controls, the device first (its selection rebuilds the fuse and lock
  // panels), then the panels' bytes when given. The ISP clock is only chosen, not sent, and
  // nothing is marked modified by Apply itself (the edits' own changes mark it as typing does).
  void Apply(const WindowState& state) override;
  SerialNumberPanel& serial_number() override { return *serial_number_; }

  // The one busy state: every glow button and every action (so every shortcut) rests while an
  // operation runs. Busy() holds it for its scope and releases it on every way out.
  BusyState& busy_state() override { return busy_; }
  [[nodiscard]] BusyScope Busy() { return BusyScope(busy_); }
  // True from the outermost Busy to its end: an operation runs.
  bool OperationRunning() const { return busy_.Running(); }

  Dialogs& dialogs() override { return *dialogs_; }

  // Runs `action`; an error it raises is shown in the error box, as every handler's is.
  void RunHandler(const std::function<void()>& action);

 signals:
  // The core's current device followed a new list selection; the fuse and lock panels have
  // been rebuilt for it.
  void deviceSelected();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // On a screen lower than the window's minimum: a window as high as the screen, whose panels
  // scroll.
  void FitToScreen();
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildWindow();
  void BuildActions();
  void BuildMicrocontrollerPanel();
  void BuildFusePanel();
  void BuildLockPanel();
  void BuildSerialNumberPanel();
  void BuildOtherFunctionsPanel();
  // Moves the panels built on the window onto the scrolled page.
  void GatherPanels();
  void BuildLog();
  void ConnectHandlers();
  void AttachFuseEditor();
  // Every control that takes Tab, as the window is read.
  std::vector<TabStop> ReadingOrder() const;

  void Construct();
  void FormCreate();
  void PresetDevice(const std::string& name);
  void PresetFiles(const HostedWindowPreset& preset);
  void FormClose();
  void ShowCaption();
  // The log's lines for a close that an operation refuses.
  void RefuseClose();
  // The native window was destroyed from outside: settings are stored and the window closes,
  // at once or when the running operation ends, so no process stays behind without a window.
  void WindowDestroyed();
  void CheckUsbPowerManagement();
  // The glow buttons follow the busy state; a window destroyed meanwhile closes once it ends.
  void FollowBusy(bool running);

  void LvDevicesChange();
  // The fuse and lock panels for the device just made current, and the four byte edits.
  void RebuildFuseAndLockPanels();
  void ApplyFuseLockBytes(const FuseLockBytes& bytes);
  void ActIdentifyMicrocontrollerExecute();
  void CBFreqChange();
  void AdvGlowButton6Click();
  void AdvPicture2Click();

  // Chip erase (F8) and Write all (F4), in write_all.cpp.
  void ActChipEraseExecute();
  void ActWriteAllExecute();
  // Nothing when a fuse step failed (the log says so and Write all ends without a box).
  std::optional<bool> WriteAllSteps(ProductionJob& production);

  static void LogMessageSink(void* context, const char* text, int kind, int line_end);

  // First, so it is the last to go: every part below holds a reference to it.
  std::unique_ptr<Dialogs> dialogs_;
  BusyState busy_;
  std::unique_ptr<WindowSettings> settings_;
  std::optional<ScopedMessageSink> log_sink_;
  std::optional<std::string> preset_device_;  // the hosted window's device name
  std::unique_ptr<FuseLockEditor> fuse_editor_;
  WindowCaption caption_;
  bool database_found_ = false;
  bool settings_restored_ = false;
  bool store_usable_ = true;  // false: a store that could not be read is not written over
  bool closed_ = false;
  bool placed_ = false;
  bool window_gone_ = false;  // the native window was destroyed from outside
  std::unique_ptr<NativeWindowWatch> window_watch_;

  // The parts and controls below are owned by the window as their Qt parent.
  MemoryPanels* memory_panels_ = nullptr;
  SerialNumberPanel* serial_number_ = nullptr;
  DeviceList* devices_ = nullptr;
  GlowButton* identify_button_ = nullptr;  // BtnIdentifyMicrocontroller
  QWidget* fuse_group_ = nullptr;  // PGFuseBits: the scrolled fuse byte panels
  QWidget* lock_bar_ = nullptr;    // AdvPanelLBControl, survives every rebuild
  // The byte panels, their edits and the Write / Verify / Read buttons of both bars.
  FuseLockWidgets fuse_lock_;
  CaptionPanel* serial_panel_ = nullptr;
  CaptionPanel* other_panel_ = nullptr;
  QComboBox* freq_ = nullptr;
  GlowButton* firmware_version_ = nullptr;  // AdvGlowButton6
  // BtnChipErase, BtnWriteAll, BtnLoadSettings, BtnSaveSettings: the actions' buttons.
  GlowButton* chip_erase_button_ = nullptr;
  GlowButton* write_all_button_ = nullptr;
  GlowButton* load_settings_button_ = nullptr;
  GlowButton* save_settings_button_ = nullptr;
  LogoPicture* logo_ = nullptr;
  LogView* log_ = nullptr;
  PanelsScrollArea* panels_area_ = nullptr;  // holds every panel; the log stays below it

  QAction* act_identify_ = nullptr;
  QAction* act_chip_erase_ = nullptr;
  QAction* act_write_all_ = nullptr;
  QAction* act_save_settings_ = nullptr;
  QAction* act_load_settings_ = nullptr;
};

}  // namespace flashet::gui
