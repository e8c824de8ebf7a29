#pragma once
// The "Serial number" panel's behaviour: its edits take hexadecimal digits only (the minus key
// is dropped), leaving the address edit or the byte count checks the address against the
// EEPROM, leaving the number edit checks it against the byte count, and every change marks
// the project modified. CBSNClick (the window's) enables the controls.
//
// PlaceAndAdvance is what every EEPROM write of the window runs before writing: it places the
// number into the image (least significant byte first) and advances it, storing the advanced
// number in the window's settings at once, so that a program that dies during the write never
// hands the same number out again. A number that would not fit below the end of the EEPROM is
// refused with a box instead: nothing is placed, nothing advanced, the write must not run.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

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
// The settings value that remembers the next serial number.
inline constexpr int kNextSerialNumberSetting = 62;

class SerialNumberPanel : public QObject {
  Q_OBJECT

 public:
  // `panel` holds CBSN, EdSNAddress, EdSN, CBSNnob, RBSNFlash and RBSNEEPROM. `dialogs` and
  // `panel` must outlive this object.
  SerialNumberPanel(QWidget& panel, Dialogs& dialogs, std::function<void()> mark_modified);

  bool Enabled() const;
  // True when the number was placed and advanced (or the feature is off); false after the
  // address box. Throws the conversion error of an empty or unreadable edit, and the settings
  // store's error when the advanced number cannot be stored (the write must not run then).
  bool PlaceAndAdvance(TVTXHexFile& image);

  void CBSNnobChange();
  void EdSNAddressExit();
  void EdSNExit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  uint32_t Address() const;
  uint32_t Number() const;
  int ByteCount() const;

  QWidget& window_;
  Dialogs& dialogs_;
  std::function<void()> mark_modified_;
  QCheckBox* enabled_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* number_ = nullptr;
  QComboBox* byte_count_ = nullptr;
  QRadioButton* in_flash_ = nullptr;
  QRadioButton* in_eeprom_ = nullptr;
};

// `text` read as a hexadecimal number of up to 8 digits; throws Error("'<text>' is not a valid
// integer value") for anything else (an empty text included).
uint32_t ParseHexEdit(const QString& text);
// The number after `number`, as 8 upper-case hexadecimal digits (FFFFFFFF is followed by 00000000).
QString NextSerialNumberText(uint32_t number);

}  // namespace flashet::gui
