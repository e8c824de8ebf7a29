#include "gui/window_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "gui/device_list.h"
#include "gui/isp_clock_choice.h"
#include "gui/main_form.h"
#include "gui/named_control.h"
#include "gui/serial_number.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

enum Setting : int {
  kVerifyFlash = 2,
  kEraseFlash = 1,
  kVerifyEEPROM = 3,
  kIspClock = 21,
  kFlashFile = 41,
  kEEPROMFile = 42,
  kDeviceIndex = 50,
  kSerialEnabled = 60,
  kSerialAddress = 61,
  kSerialNumber = 62,
  kSerialByteCount = 63,
  kSerialInFlash = 64,
  kSerialInEEPROM = 65,
};

QString Text(int number) { return QString::fromStdString(ReadStrSetting(number, "")); }
std::string Text(const QLineEdit& edit) { return edit.text().toStdString(); }

void RestoreDeviceIndex(DeviceList& devices) {
  const int stored = ReadIntSetting(kDeviceIndex, 0);
  if (stored < 0) {
    devices.clearSelection();
    return;
  }
  // The database may have shrunk since the index was stored.
  devices.SelectRow(stored < devices.count() ? stored : 0);
}

bool HoldsNumber(const QLineEdit& edit) {
  try {
    ParseHexEdit(edit.text());
    return true;
  } catch (const Error&) {
    return false;
  }
}

// An edit that holds no number (emptied just before closing, say) keeps the last valid value
// stored; only a first start with nothing stored yet stores it as it stands.
void StoreNumberEdit(int number, const QLineEdit& edit) {
  if (!HoldsNumber(edit) && !ReadStrSetting(number, "").empty()) return;
  WriteStrSetting(number, Text(edit));
}

}  // namespace

void RegistryWindowSettings::Restore(TForm1& window) {
  NamedControl<QCheckBox>(window, "CBVerifyFlashAfterProgramming").setChecked(ReadBoolSetting(kVerifyFlash, false));
  NamedControl<QCheckBox>(window, "CBEraseFlashBeforeProgramming").setChecked(ReadBoolSetting(kEraseFlash, false));
  NamedControl<QCheckBox>(window, "CBVerifyEEPROM").setChecked(ReadBoolSetting(kVerifyEEPROM, false));
  // The clock goes to the programmer with the next operation, not at start-up.
  ChooseRememberedIspClock(NamedControl<QComboBox>(window, "CBFreq"), ReadIntSetting(kIspClock, kDefaultIspClock));
  NamedControl<QLineEdit>(window, "EdFlashFile").setText(Text(kFlashFile));
  NamedControl<QLineEdit>(window, "EdEEPROMFile").setText(Text(kEEPROMFile));
  RestoreDeviceIndex(NamedControl<DeviceList>(window, "LvDevices"));
  if (serial_ == SerialNumberSettings::kLeftAlone) return;

  NamedControl<QCheckBox>(window, "CBSN").setChecked(ReadBoolSetting(kSerialEnabled, false));
  NamedControl<QLineEdit>(window, "EdSNAddress").setText(Text(kSerialAddress));
  NamedControl<QLineEdit>(window, "EdSN").setText(Text(kSerialNumber));
  // Only shown: the number a write stamps is drawn from the store at that moment.
  if (auto* serial = window.findChild<SerialNumberPanel*>()) serial->FollowTheStore();
  NamedControl<QComboBox>(window, "CBSNnob").setCurrentIndex(ReadIntSetting(kSerialByteCount, 0));
  NamedControl<QRadioButton>(window, "RBSNFlash").setChecked(ReadBoolSetting(kSerialInFlash, true));
  NamedControl<QRadioButton>(window, "RBSNEEPROM").setChecked(ReadBoolSetting(kSerialInEEPROM, false));
  window.CBSNClick();
}

void RegistryWindowSettings::Store(TForm1& window) {
  WriteBoolSetting(kVerifyFlash, NamedControl<QCheckBox>(window, "CBVerifyFlashAfterProgramming").isChecked());
  WriteBoolSetting(kEraseFlash, NamedControl<QCheckBox>(window, "CBEraseFlashBeforeProgramming").isChecked());
  WriteBoolSetting(kVerifyEEPROM, NamedControl<QCheckBox>(window, "CBVerifyEEPROM").isChecked());
  WriteIntSetting(kIspClock, NamedControl<QComboBox>(window, "CBFreq").currentIndex());
  WriteStrSetting(kFlashFile, Text(NamedControl<QLineEdit>(window, "EdFlashFile")));
  WriteStrSetting(kEEPROMFile, Text(NamedControl<QLineEdit>(window, "EdEEPROMFile")));
  WriteIntSetting(kDeviceIndex, NamedControl<DeviceList>(window, "LvDevices").SelectedIndex());
  if (serial_ == SerialNumberSettings::kLeftAlone) return;

  WriteBoolSetting(kSerialEnabled, NamedControl<QCheckBox>(window, "CBSN").isChecked());
  StoreNumberEdit(kSerialAddress, NamedControl<QLineEdit>(window, "EdSNAddress"));
  // The counter is shared by every window: only a number the user set here goes back.
  if (auto* serial = window.findChild<SerialNumberPanel*>()) serial->StoreUserNumber();
  WriteIntSetting(kSerialByteCount, NamedControl<QComboBox>(window, "CBSNnob").currentIndex());
  WriteBoolSetting(kSerialInFlash, NamedControl<QRadioButton>(window, "RBSNFlash").isChecked());
  WriteBoolSetting(kSerialInEEPROM, NamedControl<QRadioButton>(window, "RBSNEEPROM").isChecked());
}

}  // namespace flashet::gui
