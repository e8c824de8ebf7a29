#include "gui/window_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <string>

#include "gui/device_list.h"
#include "gui/main_form.h"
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

constexpr int kDefaultIspClock = 3;  // "100 kHz"

template <class Widget>
Widget& Control(TForm1& window, const char* name) {
  auto* widget = window.findChild<Widget*>(name);
  if (widget == nullptr) throw Error(std::string("The window has no control ") + name + ".");
  return *widget;
}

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

}  // namespace

void RegistryWindowSettings::Restore(TForm1& window) {
  Control<QCheckBox>(window, "CBVerifyFlashAfterProgramming").setChecked(ReadBoolSetting(kVerifyFlash, false));
  Control<QCheckBox>(window, "CBEraseFlashBeforeProgramming").setChecked(ReadBoolSetting(kEraseFlash, false));
  Control<QCheckBox>(window, "CBVerifyEEPROM").setChecked(ReadBoolSetting(kVerifyEEPROM, false));
  {
    // The clock goes to the programmer with the next operation, not at start-up.
    auto& clock = Control<QComboBox>(window, "CBFreq");
    const QSignalBlocker quiet(clock);
    clock.setCurrentIndex(ReadIntSetting(kIspClock, kDefaultIspClock));
  }
  Control<QLineEdit>(window, "EdFlashFile").setText(Text(kFlashFile));
  Control<QLineEdit>(window, "EdEEPROMFile").setText(Text(kEEPROMFile));
  RestoreDeviceIndex(Control<DeviceList>(window, "LvDevices"));
  if (serial_ == SerialNumberSettings::kLeftAlone) return;

  Control<QCheckBox>(window, "CBSN").setChecked(ReadBoolSetting(kSerialEnabled, false));
  Control<QLineEdit>(window, "EdSNAddress").setText(Text(kSerialAddress));
  Control<QLineEdit>(window, "EdSN").setText(Text(kSerialNumber));
  Control<QComboBox>(window, "CBSNnob").setCurrentIndex(ReadIntSetting(kSerialByteCount, 0));
  Control<QRadioButton>(window, "RBSNFlash").setChecked(ReadBoolSetting(kSerialInFlash, true));
  Control<QRadioButton>(window, "RBSNEEPROM").setChecked(ReadBoolSetting(kSerialInEEPROM, false));
  window.CBSNClick();
}

void RegistryWindowSettings::Store(TForm1& window) {
  WriteBoolSetting(kVerifyFlash, Control<QCheckBox>(window, "CBVerifyFlashAfterProgramming").isChecked());
  WriteBoolSetting(kEraseFlash, Control<QCheckBox>(window, "CBEraseFlashBeforeProgramming").isChecked());
  WriteBoolSetting(kVerifyEEPROM, Control<QCheckBox>(window, "CBVerifyEEPROM").isChecked());
  WriteIntSetting(kIspClock, Control<QComboBox>(window, "CBFreq").currentIndex());
  WriteStrSetting(kFlashFile, Text(Control<QLineEdit>(window, "EdFlashFile")));
  WriteStrSetting(kEEPROMFile, Text(Control<QLineEdit>(window, "EdEEPROMFile")));
  WriteIntSetting(kDeviceIndex, Control<DeviceList>(window, "LvDevices").SelectedIndex());
  if (serial_ == SerialNumberSettings::kLeftAlone) return;

  WriteBoolSetting(kSerialEnabled, Control<QCheckBox>(window, "CBSN").isChecked());
  WriteStrSetting(kSerialAddress, Text(Control<QLineEdit>(window, "EdSNAddress")));
  WriteStrSetting(kSerialNumber, Text(Control<QLineEdit>(window, "EdSN")));
  WriteIntSetting(kSerialByteCount, Control<QComboBox>(window, "CBSNnob").currentIndex());
  WriteBoolSetting(kSerialInFlash, Control<QRadioButton>(window, "RBSNFlash").isChecked());
  WriteBoolSetting(kSerialInEEPROM, Control<QRadioButton>(window, "RBSNEEPROM").isChecked());
}

}  // namespace flashet::gui
