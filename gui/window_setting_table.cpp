#include "gui/window_setting_table.h"

#include <array>

#include "gui/isp_clock_choice.h"
#include "gui/reg_settings.h"

namespace flashet::gui {
namespace {

// Names the row's kind of value, so a captureless lambda becomes that alternative's pointer.
template <class Value>
constexpr StateField<Value> Field(StateField<Value> field) {
  return field;
}

constexpr std::array<WindowSettingRow, 13> kRows{{
    {.field = Field<bool>([](WindowState& state) -> bool& { return state.erase_flash; }), .setting = kEraseFlashSetting},
    {.field = Field<bool>([](WindowState& state) -> bool& { return state.verify_flash; }), .setting = kVerifyFlashSetting},
    {.field = Field<bool>([](WindowState& state) -> bool& { return state.verify_eeprom; }), .setting = kVerifyEEPROMSetting},
    // The clock goes to the programmer with the next operation, never when it is restored.
    {.field = Field<int>([](WindowState& state) -> int& { return state.isp_clock; }),
     .setting = kIspClockSetting,
     .project_tag = "ispfreq",
     .default_value = kDefaultIspClock,
     .project_field = &ProjectSettings::isp_clock},
    {.field = Field<QString>([](WindowState& state) -> QString& { return state.flash_file; }),
     .setting = kFlashFileSetting,
     .project_tag = "flashfn",
     .project_field = &ProjectSettings::flash_file},
    {.field = Field<QString>([](WindowState& state) -> QString& { return state.eeprom_file; }),
     .setting = kEEPROMFileSetting,
     .project_tag = "eepromfn",
     .project_field = &ProjectSettings::eeprom_file},
    // A project names its device; the settings keep the list's row.
    {.field = Field<int>([](WindowState& state) -> int& { return state.device_row; }),
     .setting = kDeviceIndexSetting,
     .default_value = kNoDeviceStored},
    {.field = Field<bool>([](WindowState& state) -> bool& { return state.serial.enabled; }),
     .setting = kSerialEnabledSetting,
     .project_tag = "snenable",
     .project_field = &ProjectSettings::serial_number_enabled,
     .serial_number = true},
    // The number before its address: a project that holds neither names the number first.
    {.field = Field<QString>([](WindowState& state) -> QString& { return state.serial.number; }),
     .setting = kNextSerialNumberSetting,
     .project_tag = "sn",
     .store = StoreRule::kAccountCounter,
     .project_field = &ProjectSettings::serial_number,
     .project_form = ProjectForm::kDecimalNumber,
     .caption = "Serial number",
     .serial_number = true},
    {.field = Field<QString>([](WindowState& state) -> QString& { return state.serial.address; }),
     .setting = kSerialAddressSetting,
     .project_tag = "snaddr",
     .store = StoreRule::kLastValidNumber,
     .project_field = &ProjectSettings::serial_number_address,
     .project_form = ProjectForm::kDecimalNumber,
     .caption = "Start address",
     .serial_number = true},
    {.field = Field<int>([](WindowState& state) -> int& { return state.serial.byte_count_item; }),
     .setting = kSerialByteCountSetting,
     .project_tag = "snlength",
     .project_field = &ProjectSettings::serial_number_length,
     .project_form = ProjectForm::kSerialByteCount,
     .serial_number = true},
    {.field = Field<bool>([](WindowState& state) -> bool& { return state.serial.in_flash; }),
     .setting = kSerialInFlashSetting,
     .project_tag = "snstore",
     .default_value = 1,
     .project_field = &ProjectSettings::serial_number_in_flash,
     .serial_number = true},
    // A project keeps only whether the number goes into flash: the EEPROM is the other choice.
    {.field = Field<bool>([](WindowState& state) -> bool& { return state.serial.in_eeprom; }), .setting = kSerialInEEPROMSetting, .serial_number = true},
}};

}  // namespace

std::span<const WindowSettingRow> WindowSettingRows() { return kRows; }

}  // namespace flashet::gui
