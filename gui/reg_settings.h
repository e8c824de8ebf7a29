#pragma once
// The window's remembered settings: one registry value "GUISetting" + N per setting below
// HKEY_CURRENT_USER\Software\Tarvel\TarvelAVRProg2. Every accessor opens the key afresh
// (creating it when missing, also when reading), so a value written by one program or window
// is what the next read sees, and an advanced serial number is on disk the moment it is written.
//
// Readers never raise: a missing value, a value of the other type or a store that cannot be
// read gives the default (a missing text gives the empty text). Writers raise Error with the
// store's reason when the value cannot be written.
#include <cstdint>
#include <string>
#include <string_view>

namespace flashet::gui {

// The registry key of the window's settings, below HKEY_CURRENT_USER.
inline constexpr const char* kWindowSettingsKey = "Software\\Tarvel\\TarvelAVRProg2";

// The numbers of the window's settings: the one table every reader and writer uses.
enum WindowSetting : int {
  kEraseFlashSetting = 1,
  kVerifyFlashSetting = 2,
  kVerifyEEPROMSetting = 3,
  kIspClockSetting = 21,
  kFlashFileSetting = 41,
  kEEPROMFileSetting = 42,
  kDeviceIndexSetting = 50,
  kSerialEnabledSetting = 60,
  kSerialAddressSetting = 61,
  // The account's serial-number counter, shared by every window and the library.
  kNextSerialNumberSetting = 62,
  kSerialByteCountSetting = 63,
  kSerialInFlashSetting = 64,
  kSerialInEEPROMSetting = 65,
};

// "GUISetting" + number in decimal, without leading zeros.
std::string SettingValueName(int number);

bool ReadBoolSetting(int number, bool default_value);
void WriteBoolSetting(int number, bool value);
std::int32_t ReadIntSetting(int number, std::int32_t default_value);
void WriteIntSetting(int number, std::int32_t value);
std::string ReadStrSetting(int number, std::string_view default_value);
void WriteStrSetting(int number, std::string_view value);

}  // namespace flashet::gui
