#pragma once
// The "Serial number" panel's behaviour: its edits take hexadecimal digits only (the minus key
// is dropped), leaving the address edit or the byte count checks the address against the
// EEPROM, leaving the number edit checks it against the byte count, and every change marks
// the project modified (modified()). Checking CBSN enables the other controls.
//
// The number stamped into a chip is never the window's own: every window of the account (and
// the library's) draws it from the window's production store (the account's counter, setting
// 62) at the moment of the write, through the write's production job. A number the user set in
// this window since its last write (typed, or loaded with a project) is the user's new start
// and wins once, unless the store issued it or a higher one already (the store refuses it,
// naming its next unused number); after that the window follows the store again, and shows the
// store's next number whenever it is activated with the feature on. A number that would not fit
// below the end of the EEPROM is refused with a box instead: nothing is placed, nothing
// claimed, the write must not run. A line beside CBSN names the store the numbers come from,
// as the settings name it when the window is built and whenever it comes back to the front
// (a write's progress window closing included), which is the store its next write uses.
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/number_source_line.h"
#include "gui/reg_settings.h"
#include "gui/window_state.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace flashet {
class ProductionJob;
class ProductionStore;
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
  // Claims the chip's number through `production`: true when claimed; false after the address
  // box (the number would not fit the EEPROM). The edit then shows the store's next number.
  // Throws the conversion error of an empty or unreadable number that was to be used, and the
  // store's refusal (the write must not run then).
  bool Claim(ProductionJob& production);
  // Places the number `production` claimed, claiming it first when it has none yet. True when
  // placed (or the feature is off); false, and throws, as Claim does.
  bool PlaceAndAdvance(TVTXHexFile& image, ProductionJob& production);

  // The edit now shows the store's number (restored at start-up): the next write follows the
  // store, not the edit.
  void FollowTheStore();
  // Shows the store's next number, unless the user set one since the last write.
  void ShowNextNumber();
  // What closing does to the counter: a number the user set since the last write is stored,
  // unless a write of any window claimed a number since then or it lies below the counter;
  // otherwise the store's is left alone, so closing never moves the counter back. An edit that
  // holds no number stores nothing. Throws the settings store's error.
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
  // Shows the store's next unused number, when it has one.
  void ShowStoresNumber();
  // The window's store as the settings name it now, shown on the source line; nothing when it
  // cannot be opened (the line then says why).
  std::unique_ptr<ProductionStore> OpenStore();
  // Shows `next` unless the edit holds it already.
  void ShowNumberAfter(std::optional<uint32_t> next);

  QWidget& window_;
  Dialogs& dialogs_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* number_ = nullptr;
  QComboBox* byte_count_ = nullptr;
  QRadioButton* in_flash_ = nullptr;
  QRadioButton* in_eeprom_ = nullptr;
  NumberSourceLine source_;
  // The edit holds a number the user set since the last write, and the store's text of the
  // counter at that moment (absent when it held none).
  bool user_number_ = false;
  std::optional<std::string> store_when_set_;
  bool showing_ = false;
};

// `text` read as bare hexadecimal digits of a 32-bit number; throws Error("'<text>' is not a
// valid integer value") for anything else (an empty text included).
uint32_t ParseHexEdit(const QString& text);

}  // namespace flashet::gui
