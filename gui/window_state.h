#pragma once
// WindowState: what the window shows that its settings, its projects and its production record
// keep, as a plain value. The window gives it (TForm1::State) and takes it (TForm1::Apply);
// nothing outside the window reaches its controls. Each field names the control it stands for.
#include <QString>
#include <cstdint>
#include <optional>

namespace flashet::gui {

// The bytes of the fuse and lock panels.
struct FuseLockBytes {
  uint8_t low = 0;
  uint8_t high = 0;
  uint8_t extended = 0;
  uint8_t lock = 0;
};

// The "Serial number" panel.
struct SerialNumberState {
  bool enabled = false;      // CBSN
  QString address;           // EdSNAddress, hexadecimal digits as they stand
  QString number;            // EdSN, likewise
  int byte_count_item = 1;   // CBSNnob's entry (kSerialByteCounts); -1 for none
  bool in_flash = true;      // RBSNFlash
  bool in_eeprom = false;    // RBSNEEPROM
};

struct WindowState {
  QString flash_file;          // EdFlashFile
  QString eeprom_file;         // EdEEPROMFile
  bool erase_flash = false;    // CBEraseFlashBeforeProgramming
  bool verify_flash = false;   // CBVerifyFlashAfterProgramming
  bool verify_eeprom = false;  // CBVerifyEEPROM
  int isp_clock = 3;           // CBFreq's entry
  // LvDevices' selected row, -1 for none; Apply selects the first entry for a row beyond the
  // list (the database may have shrunk since it was kept).
  int device_row = -1;
  // The selected entry's caption, empty for none. Only State gives it: Apply selects by row.
  QString device_name;
  // The panels' bytes; State gives them when the window has its panels. Apply puts them into
  // the panels of the device it selected, rebuilt afresh, and leaves the panels as the device
  // selection built them when there are none: a caller that changes the device without bytes
  // for it clears them.
  std::optional<FuseLockBytes> fuse_lock;
  SerialNumberState serial;
};

}  // namespace flashet::gui
