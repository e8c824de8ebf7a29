#pragma once
// The "Flash programming" and "EEPROM programming" panels of the window: the file edits (black
// when the file exists, red when not), "..." to choose a file, Write, Verify and Read, and the
// erase and verify check boxes. Each operation holds the window's busy state, sends the ISP
// clock chosen in the window and runs behind its own progress window, which leaves with every
// way out of the call; the writes go into the production record. An error a button's
// operation raises is shown in the error box. Every change of a file edit emits modified().
#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/memory_jobs.h"
#include "gui/fuse_editor/fuse_editor_host.h"
#include "gui/window_state.h"

class QCheckBox;
class QLineEdit;
class QWidget;

namespace flashet {
class ProductionJob;
}

namespace flashet::gui {

class CaptionPanel;
class GlowButton;
class ProgressWindowScope;
class SerialNumberPanel;

// The window's services the panels use besides the fuse editor's.
class MemoryPanelsHost : public FuseEditorHost {
 public:
  // Sends the clock chosen in CBFreq; false when the programmer did not confirm it.
  virtual bool SetSelectedClock() = 0;
  // The clock chosen in CBFreq, as a job's spi_clock names it.
  virtual int SelectedClock() const = 0;
  // The automatic serial number an EEPROM write places.
  virtual SerialNumberPanel& serial_number() = 0;
  // What the production record takes the files and check boxes from.
  virtual WindowState State() const = 0;
};

class MemoryPanels : public QObject {
  Q_OBJECT

 public:
  // Builds PanelFlash and PanelEEPROM on `window` at their places and connects their controls.
  // `window` and `host` must outlive the panels.
  MemoryPanels(QWidget& window, MemoryPanelsHost& host);

  CaptionPanel& flash_panel() const { return *flash_.panel; }
  CaptionPanel& eeprom_panel() const { return *eeprom_.panel; }

  // The files and check boxes of WindowState.
  void FillState(WindowState& state) const;
  void Apply(const WindowState& state);

  // The file edit of `memory` as it stands.
  QString FileName(Memory memory) const;
  // A file named by a host that opens the window (blank names leave the edit alone).
  void SetFileName(Memory memory, const QString& name);
  // The edit holding the file of `memory`.
  QLineEdit& FileEdit(Memory memory) const;
  // The controls that take Tab, flash panel first, each as it is read.
  std::vector<QWidget*> TabStops() const;

  // The writes of the panels' Write buttons, without busy state or production record (Write
  // all runs them inside its own). False after a failure the core logged, a cancel, a
  // verification mismatch or (EEPROM) a box; file errors are raised. The EEPROM write claims
  // its serial number through `production`.
  bool WriteFlash();
  bool WriteEEPROM(ProductionJob& production);

 signals:
  void modified();

 private:
  // One memory's panel: its file edit, "..." and the Write / Verify / Read buttons.
  struct FilePanel {
    CaptionPanel* panel = nullptr;
    QLineEdit* file = nullptr;
    GlowButton* select_file = nullptr;
    GlowButton* write = nullptr;
    GlowButton* verify = nullptr;
    GlowButton* read = nullptr;
  };
  // Where a panel stands, what it says, and the object names tests and the Xvfb tools use.
  struct FilePanelLook {
    const char* panel_name;
    const char* caption;
    QRect geometry;
    const char* file_name;
    const char* select_name;
    const char* write_name;
    const char* verify_name;
    const char* read_name;
    int button_top;
    const char* memory_text;  // in the buttons' tooltips: "flash", "EEPROM"
  };

  FilePanel BuildFilePanel(const FilePanelLook& look);
  const FilePanel& PanelOf(Memory memory) const;
  void Build();
  void Connect();
  void EdFileChange(QLineEdit& edit);
  void ChooseHexFile(Memory memory);
  // An EEPROM write whose image holds only the serial number: only the number's bytes change.
  bool WriteSerialNumberAlone(const TVTXHexFile& image, ProgressWindowScope& progress);
  bool WriteImage(Memory memory, const TVTXHexFile& image, ProgressWindowScope& progress);
  void BtnWriteFlashClick();
  void BtnWriteEEPROMClick();
  void VerifyMemory(Memory memory);
  void ReadMemoryToNewFile(Memory memory);

  QWidget& window_;
  MemoryPanelsHost& host_;
  // Cancel request of a running operation, set by its progress window.
  uint8_t cancel_flag_ = 0;

  FilePanel flash_;
  FilePanel eeprom_;
  QCheckBox* erase_flash_ = nullptr;
  QCheckBox* verify_flash_after_ = nullptr;
  QCheckBox* verify_eeprom_after_ = nullptr;
};

}  // namespace flashet::gui
