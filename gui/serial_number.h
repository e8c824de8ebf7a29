#pragma once
// The "Serial number" panel's behaviour: its edits take hexadecimal digits only (the minus key
// is dropped), leaving the address edit or the byte count checks the address against the
// EEPROM, leaving the number edit checks it against the byte count, and every change marks
// the project modified (modified()). Checking CBSN enables the other controls.
//
// The number stamped into a chip is never the window's own: every window of the account (and
// the library's) draws it from one counter, setting 62 of the settings store, at the moment of
// the write (ClaimSerialNumber). A number the user set in this window since its last write
// (typed, or loaded with a project) is the user's new start and wins once; after that the
// window follows the store again, and shows the store's next number whenever it is activated
// with the feature on. A number that would not fit below the end of the EEPROM is refused with
// a box instead: nothing is placed, nothing claimed, the write must not run.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/reg_settings.h"
#include "gui/window_state.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace flashet {
class TVTXHexFile;
}

namespace flashet::gui {

class Dialogs;

inline constexpr const char* kAddressAboveMemoryText =
    "Address points to memory above selected device's memory size.";
// The entries of the byte count (CBSNnob), and the digits each edit holds.
inline constexpr std::array<int, 2> kSerialByteCounts{2, 4};
inline constexpr int kSerialAddressDigits = 6;  // EdSNAddress
inline constexpr int kSerialNumberDigits = 8;   // EdSN
// The byte count of an entry of CBSNnob (0 for none), and the entry of a byte count (-1 for none).
int SerialByteCountOfItem(int item);
int SerialByteCountItem(int byte_count);

// The panel's controls, built by the window.
struct SerialNumberControls {
  QCheckBox* enabled = nullptr;     // CBSN
  QLineEdit* address = nullptr;     // EdSNAddress
  QLineEdit* number = nullptr;      // EdSN
  QComboBox* byte_count = nullptr;  // CBSNnob
  QRadioButton* in_flash = nullptr;   // RBSNFlash
  QRadioButton* in_eeprom = nullptr;  // RBSNEEPROM
};

class SerialNumberPanel : public QObject {
  Q_OBJECT

 public:
  // `panel` holds the controls. `dialogs` and `panel` must outlive this object.
  SerialNumberPanel(QWidget& panel, const SerialNumberControls& controls, Dialogs& dialogs);

  bool Enabled() const;
  // The byte count chosen in CBSNnob: 2 or 4.
  int ByteCount() const;

  // The panel's controls as a value, and back; Apply enables the controls as CBSN says and
  // marks nothing modified by itself (the edits' own changes do).
  SerialNumberState State() const;
  void Apply(const SerialNumberState& state);
  // True when a number was claimed and placed (or the feature is off); false after the
  // address box. The edit then shows the number after it. Throws the conversion error of an
  // empty or unreadable number that was to be used, and the settings store's error when the
  // counter cannot be advanced (the write must not run then).
  bool PlaceAndAdvance(TVTXHexFile& image);

  // The edit now shows the store's number (restored at start-up): the next write follows the
  // store, not the edit.
  void FollowTheStore();
  // Shows the store's next number, unless the user set one since the last write.
  void ShowNextNumber();
  // What closing does to the counter: a number the user set since the last write is stored,
  // unless a write of any window claimed a number since then; otherwise the store's is left
  // alone, so closing never moves the counter back. An edit that holds no number stores
  // nothing. Throws the settings store's error.
  void StoreUserNumber();

  // The controls that take Tab, as they are read.
  std::vector<QWidget*> TabStops() const;

  void CBSNClick();
  void CBSNnobChange();
  void EdSNAddressExit();
  void EdSNExit();

 signals:
  void modified();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  uint32_t Address() const;
  uint32_t Number() const;
  void NumberChanged();
  // The address, number, byte count and memory choices are enabled exactly when CBSN is checked.
  void EnableControls();
  // Changes the edit without it counting as the user's number.
  void ShowNumber(const QString& text);

  QWidget& window_;
  Dialogs& dialogs_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* number_ = nullptr;
  QComboBox* byte_count_ = nullptr;
  QRadioButton* in_flash_ = nullptr;
  QRadioButton* in_eeprom_ = nullptr;
  // The edit holds a number the user set since the last write, and the store's text of the
  // counter at that moment (absent when it held none).
  bool user_number_ = false;
  std::optional<std::string> store_when_set_;
  bool showing_ = false;
};

// The account's serial-number counter (setting 62), each call one step under the store's lock.
// ClaimSerialNumber returns the number the chip gets and leaves the one after it stored: `start`
// when given, else the stored number, else (nothing readable stored) `fallback()`. An error of
// `fallback` or of the store leaves the counter as it was.
uint32_t ClaimSerialNumber(std::optional<uint32_t> start, const std::function<uint32_t()>& fallback);
// The stored next number; nothing when it is missing, not a number or the store unreadable.
std::optional<std::string> StoredSerialNumberText();

// `text` read as a hexadecimal number of up to 8 digits; throws Error("'<text>' is not a valid
// integer value") for anything else (an empty text included).
uint32_t ParseHexEdit(const QString& text);
// The number after `number`, as 8 upper-case hexadecimal digits (FFFFFFFF is followed by 00000000).
QString NextSerialNumberText(uint32_t number);

}  // namespace flashet::gui
