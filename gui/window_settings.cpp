#include "gui/window_settings.h"

#include <cstdint>
#include <limits>
#include <string>

#include "gui/isp_clock_choice.h"
#include "gui/main_form.h"
#include "gui/serial_number.h"
#include "platform/error.h"

namespace flashet::gui {
namespace {

QString Text(int number) { return QString::fromStdString(ReadStrSetting(number, "")); }

bool HoldsNumber(const QString& text) {
  try {
    ParseHexEdit(text);
    return true;
  } catch (const Error&) {
    return false;
  }
}

// An edit that holds no number (emptied just before closing, say) keeps the last valid value
// stored; only a first start with nothing stored yet stores it as it stands.
void StoreNumberEdit(int number, const QString& text) {
  if (!HoldsNumber(text) && !ReadStrSetting(number, "").empty()) return;
  WriteStrSetting(number, text.toStdString());
}

}  // namespace

void RegistryWindowSettings::Restore(TForm1& window) {
  WindowState state = window.State();
  state.verify_flash = ReadBoolSetting(kVerifyFlashSetting, false);
  state.erase_flash = ReadBoolSetting(kEraseFlashSetting, false);
  state.verify_eeprom = ReadBoolSetting(kVerifyEEPROMSetting, false);
  // The clock goes to the programmer with the next operation, not at start-up.
  state.isp_clock = ReadIntSetting(kIspClockSetting, kDefaultIspClock);
  state.flash_file = Text(kFlashFileSetting);
  state.eeprom_file = Text(kEEPROMFileSetting);
  constexpr int32_t kNoDeviceStored = std::numeric_limits<int32_t>::min();
  const int32_t device_row = ReadIntSetting(kDeviceIndexSetting, kNoDeviceStored);
  restored_device_ = device_row != kNoDeviceStored && device_row >= 0;
  state.device_row = device_row == kNoDeviceStored ? 0 : device_row;
  // The panels the stored device's selection builds keep their own bytes.
  state.fuse_lock.reset();
  if (serial_ == SerialNumberSettings::kIncluded) {
    SerialNumberState& serial = state.serial;
    serial.enabled = ReadBoolSetting(kSerialEnabledSetting, false);
    serial.address = Text(kSerialAddressSetting);
    serial.number = Text(kNextSerialNumberSetting);
    serial.byte_count_item = ReadIntSetting(kSerialByteCountSetting, 0);
    serial.in_flash = ReadBoolSetting(kSerialInFlashSetting, true);
    serial.in_eeprom = ReadBoolSetting(kSerialInEEPROMSetting, false);
  }
  window.Apply(state);
  // Only shown: the number a write stamps is drawn from the store at that moment.
  if (serial_ == SerialNumberSettings::kIncluded) window.serial_number().FollowTheStore();
}

void RegistryWindowSettings::Store(TForm1& window) {
  const WindowState state = window.State();
  WriteBoolSetting(kVerifyFlashSetting, state.verify_flash);
  WriteBoolSetting(kEraseFlashSetting, state.erase_flash);
  WriteBoolSetting(kVerifyEEPROMSetting, state.verify_eeprom);
  WriteIntSetting(kIspClockSetting, state.isp_clock);
  WriteStrSetting(kFlashFileSetting, state.flash_file.toStdString());
  WriteStrSetting(kEEPROMFileSetting, state.eeprom_file.toStdString());
  WriteIntSetting(kDeviceIndexSetting, state.device_row);
  if (serial_ == SerialNumberSettings::kLeftAlone) return;

  const SerialNumberState& serial = state.serial;
  WriteBoolSetting(kSerialEnabledSetting, serial.enabled);
  StoreNumberEdit(kSerialAddressSetting, serial.address);
  // The counter is shared by every window: only a number the user set here goes back.
  window.serial_number().StoreUserNumber();
  WriteIntSetting(kSerialByteCountSetting, serial.byte_count_item);
  WriteBoolSetting(kSerialInFlashSetting, serial.in_flash);
  WriteBoolSetting(kSerialInEEPROMSetting, serial.in_eeprom);
}

}  // namespace flashet::gui
